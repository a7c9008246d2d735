// The pure stages of the realtime service: join payloads, presence maps, filters, change messages, the statements that
// check a change for a subscriber, and the tokens a socket and a channel accept.
#include "common/jwt.h"
#include "realtime/change_frames.h"
#include "realtime/channel_config.h"
#include "realtime/channel_token.h"
#include "realtime/company_readers.h"
#include "realtime/presence.h"
#include "realtime/table_change.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::realtime;

namespace {

// Text that doesn't parse, or isn't an object, yields an empty object, so a mistyped literal
// surfaces only in the comparison that uses it.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Schema, name, columns with their types, then the key columns. ruleColumns is left at its
// default, so a check statement built from this table compares nothing beyond the key until a test
// sets it.
TableInfo itemsTable()
{
    return {QStringLiteral("korvan_test"),
            QStringLiteral("realtime_items"),
            {{QStringLiteral("id"), QStringLiteral("int8")}, {QStringLiteral("label"), QStringLiteral("text")}},
            {QStringLiteral("id")}};
}

} // namespace

TEST(RealtimeFilters, ParseColumnOperatorAndValue)
{
    // Without an `expected` filter the parser must return its other alternative, a QString.
    struct Case
    {
        QString text;
        std::optional<ChangeFilter> expected;
    };
    // The column ends at the first "=" and the operator at the first dot after it, so
    // "name=neq.a.b,c" keeps "a.b,c" as its value. For `in` the parentheses turn into braces,
    // (red,"dark blue") into {red,"dark blue"}, which is a PostgreSQL array literal and can be
    // bound as one parameter. A list without parentheses, an unknown operator, a missing operator
    // and an empty column name are refused.
    const Case cases[] = {
        {"store_id=eq.42", ChangeFilter{"store_id", FilterOperator::Eq, "42"}},
        {"name=neq.a.b,c", ChangeFilter{"name", FilterOperator::Neq, "a.b,c"}},
        {"created_at=gte.2024-05-01T10:00:00+00:00",
         ChangeFilter{"created_at", FilterOperator::Gte, "2024-05-01T10:00:00+00:00"}},
        {"amount=lt.0", ChangeFilter{"amount", FilterOperator::Lt, "0"}},
        {"amount=lte.1", ChangeFilter{"amount", FilterOperator::Lte, "1"}},
        {"amount=gt.2", ChangeFilter{"amount", FilterOperator::Gt, "2"}},
        {"tag=in.(red,\"dark blue\")", ChangeFilter{"tag", FilterOperator::In, "{red,\"dark blue\"}"}},
        {"tag=in.red,blue", std::nullopt},
        {"tag=like.r%", std::nullopt},
        {"store_id", std::nullopt},
        {"=eq.1", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto parsed = parseChangeFilter(c.text);
        // std::get throws if the parser refused the text, so a wrong alternative also fails the
        // test.
        if (c.expected)
            EXPECT_EQ(std::get<ChangeFilter>(parsed), *c.expected) << c.text.toStdString();
        else
            EXPECT_TRUE(std::holds_alternative<QString>(parsed)) << c.text.toStdString();
    }
}

TEST(RealtimeJoin, BindingsKeepTheirOrderTheirRequestAndAStableId)
{
    // The three bindings differ on purpose: a complete one, one without a schema, and one whose
    // filter can't be parsed.
    const ChannelConfig config = parseJoinPayload(json(R"({
        "config": {"broadcast": {"ack": true, "self": false}, "private": false,
                   "postgres_changes": [{"event": "INSERT", "schema": "public", "table": "tickets", "filter": "store_id=eq.4"},
                                        {"event": "*", "table": "stores"},
                                        {"event": "*", "schema": "public", "table": "x", "filter": "bad"}]},
        "access_token": "token"})"));
    EXPECT_TRUE(config.broadcastAck);
    EXPECT_FALSE(config.broadcastSelf);
    EXPECT_EQ(config.accessToken, "token");
    // Asserted before the indexing below. The count of 3 also shows that the binding with the bad
    // filter is kept in its place and not dropped.
    ASSERT_EQ(config.changes.size(), 3);
    // A missing schema defaults to public for matching, but the echo below must repeat the request
    // as it was made, with only the id added. Putting the default into the echo would break this
    // comparison.
    EXPECT_EQ(config.changes[1].schema, QStringLiteral("public"));
    EXPECT_EQ(config.changes[1].echo(),
              QJsonObject({{"event", "*"}, {"table", "stores"}, {"id", config.changes[1].id}}));
    // The fault stays with its own binding as an error text, so the other two remain usable.
    EXPECT_TRUE(config.changes[2].error.startsWith(QStringLiteral("Error parsing `filter` params")));
    // The id follows from event, schema, table and filter alone, so the same request gets the same
    // id on each parse, and a change in the filter alone gives another one.
    EXPECT_EQ(config.changes[0].id, bindingId("INSERT", "public", "tickets", "store_id=eq.4"));
    EXPECT_NE(config.changes[0].id, bindingId("INSERT", "public", "tickets", "store_id=eq.5"));
}

TEST(RealtimeJoin, PresenceIsOnUnlessTheJoinTurnsItOff)
{
    struct Case
    {
        const char *payload;
        bool enabled;
        QString key;
    };
    // Presence is on with an empty key when the join says nothing about it, and a key alone
    // doesn't change that. Only an explicit "enabled": false turns it off.
    const Case cases[] = {
        {R"({"config":{}})", true, ""},
        {R"({"config":{"presence":{"key":"cassa-1"}}})", true, "cassa-1"},
        {R"({"config":{"presence":{"key":"","enabled":false}}})", false, ""},
        {R"({"config":{"presence":{"key":"k","enabled":true}}})", true, "k"},
    };
    for (const Case &c : cases) {
        const ChannelConfig config = parseJoinPayload(json(c.payload));
        EXPECT_EQ(config.presenceEnabled, c.enabled) << c.payload;
        EXPECT_EQ(config.presenceKey, c.key) << c.payload;
    }
}

TEST(RealtimePresence, MapsGroupMetasByKeyInOrderAndDiffsCarryBothHalves)
{
    // Each meta gets a phx_ref of its own, even when two are made one after the other. It tells
    // apart several entries under the same key.
    const QJsonObject first = presenceMeta({{"negozio", "Bari"}});
    const QJsonObject second = presenceMeta({{"negozio", "Lecce"}});
    EXPECT_TRUE(first.value("phx_ref").isString());
    EXPECT_NE(first.value("phx_ref"), second.value("phx_ref"));
    EXPECT_EQ(first.value("negozio"), "Bari");

    // No entries give an empty object, not null.
    EXPECT_EQ(presenceMap({}), QJsonObject());
    // anna appears twice with bruno in between: her two metas must end up in one list, in order of
    // arrival, and bruno's must not disturb it.
    EXPECT_EQ(presenceMap({{"anna", first}, {"bruno", second}, {"anna", second}}),
              QJsonObject({{"anna", QJsonObject{{"metas", QJsonArray{first, second}}}},
                           {"bruno", QJsonObject{{"metas", QJsonArray{second}}}}}));
    // The arguments are joins first, then leaves. A key that changes its meta appears in both
    // halves, with the new meta under joins and the old one under leaves.
    EXPECT_EQ(presenceDiff({{"anna", second}}, {{"anna", first}}),
              QJsonObject({{"joins", QJsonObject{{"anna", QJsonObject{{"metas", QJsonArray{second}}}}}},
                           {"leaves", QJsonObject{{"anna", QJsonObject{{"metas", QJsonArray{first}}}}}}}));
}

TEST(RealtimeJoin, BindingsCoverChangesByEventSchemaAndTable)
{
    // Goes through the join parser instead of filling a ChangeBinding by hand, so that the
    // bindings carry whatever the parser derives. first() relies on the parser keeping the single
    // binding, even one with the unknown event TRUNCATE.
    const auto binding = [](const char *event, const char *schema, const char *table) {
        return parseJoinPayload(
                   QJsonObject{{"config", QJsonObject{{"postgres_changes",
                                                       QJsonArray{QJsonObject{
                                                           {"event", event}, {"schema", schema}, {"table", table}}}}}}})
            .changes.first();
    };
    struct Case
    {
        ChangeBinding binding;
        QString type;
        bool covered;
    };
    // "*" covers each type tried here and an empty table name covers any table of the schema,
    // while a different schema or table rules the change out whatever its event. A binding for
    // TRUNCATE must not act as a wildcard.
    const Case cases[] = {
        {binding("*", "public", "tickets"), "DELETE", true},
        {binding("INSERT", "public", "tickets"), "INSERT", true},
        {binding("INSERT", "public", "tickets"), "UPDATE", false},
        {binding("*", "public", ""), "UPDATE", true},
        {binding("*", "public", "stores"), "UPDATE", false},
        {binding("*", "other", "tickets"), "UPDATE", false},
        {binding("TRUNCATE", "public", "tickets"), "UPDATE", false},
    };
    // The change is on public.tickets in each row, so only its type varies on that side.
    for (const Case &c : cases)
        EXPECT_EQ(c.binding.covers("public", "tickets", c.type), c.covered)
            << c.binding.event.toStdString() << ' ' << c.binding.schema.toStdString() << ' ' << c.type.toStdString();
}

TEST(RealtimeChanges, NotificationsParseAndPayloadsCarryWhatEachTypeAllows)
{
    // A delete brings its key and old record, with "record" set to null; the parser must accept
    // that null.
    const auto change = parseTableChange(R"({"schema":"korvan_test","table":"realtime_items","type":"DELETE",
        "commit_timestamp":"2026-01-01T10:00:00.123Z","pk":{"id":4},"old_record":{"id":4},"record":null})");
    ASSERT_TRUE(change);
    EXPECT_EQ(change->oldRecord, QJsonObject({{"id", 4}}));
    // This one has a key but a type that isn't accepted; the next has an accepted type but no
    // "pk". Either ground is enough to refuse the notification.
    EXPECT_FALSE(parseTableChange(R"({"schema":"s","table":"t","type":"TRUNCATE","pk":{"id":1}})"));
    EXPECT_FALSE(parseTableChange(R"({"schema":"s","table":"t","type":"INSERT"})"));

    // Follows the two steps of sending: the data is written to text once, then changePayloadText()
    // puts the binding ids around it. Reading the result back as JSON also shows that the joined
    // text is well formed, and it makes key order irrelevant.
    const auto payload = [](const TableInfo &table, const TableChange &tableChange, const QJsonObject &record,
                            const QList<int> &ids) {
        const QByteArray data = QJsonDocument(changeData(table, tableChange, record)).toJson(QJsonDocument::Compact);
        return QJsonDocument::fromJson(changePayloadText(data, ids)).object();
    };
    // The whole object is compared, so a "record" key in a delete would fail here even if it were
    // null.
    const QJsonObject deleted = payload(itemsTable(), *change, {}, {7, 9});
    EXPECT_EQ(deleted, json(R"({"ids":[7,9],"data":{"schema":"korvan_test","table":"realtime_items","type":"DELETE",
        "commit_timestamp":"2026-01-01T10:00:00.123Z","columns":[{"name":"id","type":"int8"},{"name":"label","type":"text"}],
        "old_record":{"id":4},"errors":null}})"));
    // The copy still holds the old record of the delete, so the missing "old_record" below is due
    // to the type alone and not to absent data.
    TableChange inserted = *change;
    inserted.type = QStringLiteral("INSERT");
    const QJsonObject data = payload(itemsTable(), inserted, QJsonObject{{"id", 4}}, {7}).value("data").toObject();
    EXPECT_EQ(data.value("record"), QJsonObject({{"id", 4}}));
    EXPECT_FALSE(data.contains("old_record"));
}

TEST(RealtimeChanges, CheckStatementsQuoteIdentifiersAndBindEveryValue)
{
    // The table name holds a double quote, which has to be doubled inside a quoted identifier:
    // odd"name becomes "odd""name". The label holds SQL of its own and must show up only in a
    // parameter, never in the statement.
    TableInfo table = itemsTable();
    table.name = QStringLiteral("odd\"name");
    TableChange change;
    change.type = QStringLiteral("UPDATE");
    change.key = QJsonObject{{"id", 4}};
    change.record = QJsonObject{{"id", 4}, {"label", "x'); drop table t; --"}};
    const ChangeFilter filter{"label", FilterOperator::In, "{a,b}"};

    // $1 is the record as JSON and the filters follow from $2. The first column is NULL because
    // the change already carries its row, and each filter adds one boolean column. EXISTS looks
    // the key up in the real table, so a row the subscriber can't read gives no result row at all.
    const PgStatement visible = changeCheckStatement(table, change, {filter});
    EXPECT_EQ(
        visible.sql,
        "SELECT NULL::text, (r.\"label\" = ANY($2)) FROM jsonb_populate_record(NULL::\"korvan_test\".\"odd\"\"name\", "
        "$1::jsonb) r WHERE EXISTS (SELECT 1 FROM \"korvan_test\".\"odd\"\"name\" v WHERE v.\"id\" = r.\"id\")");
    // Asserted before the parameters are indexed. One record and one filter make two; the array
    // literal stays a single value, matched with ANY.
    ASSERT_EQ(visible.params.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(*visible.params[0]).object(), change.record);
    EXPECT_EQ(*visible.params[1], "{a,b}");

    // The policies decide on the stored row: the check also asks that it still holds what they look at.
    table.ruleColumns = {QStringLiteral("odd\"column")};
    // IS NOT DISTINCT FROM counts two NULLs as equal, where "=" would yield NULL and lose the row.
    // Comparing as text also works for types without an equality operator, such as json.
    EXPECT_TRUE(changeCheckStatement(table, change, {})
                    .sql.endsWith("WHERE v.\"id\" = r.\"id\" "
                                  "AND v.\"odd\"\"column\"::text IS NOT DISTINCT FROM r.\"odd\"\"column\"::text)"));

    // For a truncated change the statement has to return the row itself, so to_jsonb(r) takes the
    // place of the NULL column.
    change.truncated = true;
    EXPECT_TRUE(
        changeCheckStatement(table, change, {}).sql.startsWith("SELECT to_jsonb(r)::text FROM jsonb_populate_record("));
    // change.record is still filled in, so this shows that the flag decides: once it is set, $1
    // carries the key and not the record.
    EXPECT_EQ(QJsonDocument::fromJson(*changeCheckStatement(table, change, {}).params[0]).object(), change.key);
}

TEST(RealtimeChanges, AFrameIsWrittenOncePerVersionTopicAndBindingIds)
{
    const TableInfo table = itemsTable();
    const auto change = parseTableChange(R"({"schema":"korvan_test","table":"realtime_items","type":"INSERT",
        "commit_timestamp":"2026-01-01T10:00:00.123Z","pk":{"id":4},"record":{"id":4,"label":"x"}})");
    ASSERT_TRUE(change);
    ChangeFrames frames(table, *change);
    const PhoenixCodec &v1 = *phoenixCodec(u"1.0.0");
    const PhoenixCodec &v2 = *phoenixCodec(u"2.0.0");
    const PgResult check; // the change carries its row: the check's answer is not read
    const QString topic = QStringLiteral("realtime:public:items:0");

    // Kept as a reference because the next check compares addresses: getting the same object back
    // proves that the frame was reused, which equal content would not.
    const std::optional<WireFrame> &first = frames.frame(v1, topic, {1, 2}, check);
    ASSERT_TRUE(first);
    EXPECT_EQ(&frames.frame(v1, topic, {1, 2}, check), &first) << "written again for the next channel";
    // Each version, topic and set of ids has a frame of its own, all carrying the same push.
    const std::optional<PhoenixMessage> pushed = v1.decode(*first);
    // Stops before the dereferences below if the frame can't be decoded by the codec that wrote
    // it.
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->event, "postgres_changes");
    EXPECT_EQ(pushed->payload.value("ids").toArray(), QJsonArray({1, 2}));
    EXPECT_EQ(pushed->payload.value("data")["record"].toObject(), change->record);
    // Same topic and ids, other version: the frame must be a separate object, yet decode to the
    // same payload.
    const std::optional<WireFrame> &second = frames.frame(v2, topic, {1, 2}, check);
    ASSERT_TRUE(second);
    EXPECT_NE(&second, &first);
    EXPECT_EQ(v2.decode(*second)->payload, pushed->payload);
    // Changing only the ids, and then only the topic, must each give a new frame. Leaving either
    // out of the lookup would send one channel the ids or topic of another.
    EXPECT_EQ(v1.decode(*frames.frame(v1, topic, {2}, check))->payload.value("ids").toArray(), QJsonArray({2}));
    EXPECT_EQ(v1.decode(*frames.frame(v1, QStringLiteral("realtime:other"), {1, 2}, check))->topic, "realtime:other");
}

TEST(RealtimeChanges, AMemberIsRememberedPerCompanyOnceTheTablesCompanyColumnIsKnown)
{
    const TableInfo table = itemsTable();
    // Only the company column is filled in, as it is all that the lookups here need from the row.
    const auto rowOf = [](const char *company) {
        TableChange change;
        change.record = QJsonObject{{QStringLiteral("company_id"), QString::fromLatin1(company)}};
        return change;
    };
    KnownMembers known;
    // Nothing is known before learn(), since the table's company column has not been named yet.
    EXPECT_FALSE(known.of(table, rowOf("c1")));
    const QUuid anna = QUuid::createUuid();
    known.learn(table, rowOf("c1"), QStringLiteral("company_id"), anna);
    // The guess returns both the column and the account that were learned.
    const std::optional<KnownMembers::Guess> guess = known.of(table, rowOf("c1"));
    ASSERT_TRUE(guess);
    EXPECT_EQ(guess->column, QStringLiteral("company_id"));
    EXPECT_EQ(guess->account, anna);
    EXPECT_FALSE(known.of(table, rowOf("c2"))) << "a member of one company stands for no other";
    // Only the name differs, and the row is again one of c1, so the refusal can only come from the
    // table.
    TableInfo other = table;
    other.name = QStringLiteral("realtime_other");
    EXPECT_FALSE(known.of(other, rowOf("c1"))) << "another table's column is not known yet";
}

TEST(RealtimeTokens, ChannelsNeedAVerifiedTokenWithRoleAndExpiry)
{
    // Both keys are signed with the same secret as the user tokens below, and expire far ahead, so
    // the socket checks turn on the key itself and not on time.
    GatewayConfig config;
    config.jwtSecret = "0123456789abcdef0123456789abcdef";
    config.anonKey = signJwt(QJsonObject{{"role", "anon"}, {"exp", 4102444800.0}}, config.jwtSecret);
    config.serviceKey = signJwt(QJsonObject{{"role", "service_role"}, {"exp", 4102444800.0}}, config.jwtSecret);
    // Seconds since the epoch as doubles, the form JSON numbers take. Whole seconds of this size
    // fit a double exactly, so converting `later` back to qint64 below loses nothing.
    const double later = double(QDateTime::currentSecsSinceEpoch() + 3600);
    const double earlier = double(QDateTime::currentSecsSinceEpoch() - 3600);
    struct Case
    {
        QByteArray token;
        QString refusal; // empty: accepted
    };
    // Each refused token misses one requirement: time, signature, expiry claim or role; the last
    // is no token at all. A token without `exp` is refused instead of being taken as one that
    // never expires.
    const Case cases[] = {
        {signJwt(QJsonObject{{"role", "authenticated"}, {"sub", "u"}, {"exp", later}}, config.jwtSecret), {}},
        {signJwt(QJsonObject{{"role", "authenticated"}, {"exp", earlier}}, config.jwtSecret), "Token has expired"},
        {signJwt(QJsonObject{{"role", "authenticated"}, {"exp", later}}, "another secret"), "Invalid JWT"},
        {signJwt(QJsonObject{{"role", "authenticated"}}, config.jwtSecret),
         "Fields `role` and `exp` are required in JWT"},
        {signJwt(QJsonObject{{"exp", later}}, config.jwtSecret), "Fields `role` and `exp` are required in JWT"},
        {"", "Invalid JWT"},
    };
    for (const Case &c : cases) {
        const auto verified = verifyChannelToken(c.token, config);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(std::get<ChannelIdentity>(verified).expiresAt, qint64(later));
        } else {
            // Asserted, because std::get on the other alternative would throw. Only the start of
            // the text is compared, so a refusal may go on with details.
            ASSERT_TRUE(std::holds_alternative<QString>(verified)) << c.refusal.toStdString();
            EXPECT_TRUE(std::get<QString>(verified).startsWith(c.refusal)) << std::get<QString>(verified).toStdString();
        }
    }

    // The key can come from the query's apikey or, as in the next check, from the second argument
    // when the query has none. The role is read from the key's own claims.
    EXPECT_EQ(std::get<ChannelIdentity>(verifySocketKey("vsn=1.0.0&apikey=" + config.anonKey, {}, config)).caller.role,
              "anon");
    EXPECT_EQ(std::get<ChannelIdentity>(verifySocketKey("vsn=1.0.0", config.serviceKey, config)).caller.role,
              "service_role");
    // Correctly signed and not expired, yet no key for opening a socket: a user token must be
    // refused here even though channels accept its role. The last check covers a connection that
    // brings no key either way.
    const QByteArray userToken = signJwt(QJsonObject{{"role", "authenticated"}, {"exp", later}}, config.jwtSecret);
    EXPECT_TRUE(std::holds_alternative<QString>(verifySocketKey("apikey=" + userToken, {}, config)));
    EXPECT_TRUE(std::holds_alternative<QString>(verifySocketKey("vsn=1.0.0", {}, config)));
}
