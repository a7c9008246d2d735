/*
 * Checks how a table stream maintains and emits its rows. applyChange folds one change into a JSON
 * array, matching rows by key columns, and returns whether to emit; view then sorts the array and
 * returns the limited result. Most cases call these functions directly on small JSON literals,
 * while the last one drives a TableStream through a failed fetch.
 */
#include "supabase/client.h"
#include "supabase/stream.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace supabase;

namespace {

QJsonArray rows(const char *text)
{
    // Malformed JSON yields an empty array here, not an error, so a typo in a literal shows up
    // only as a failed comparison.
    return QJsonDocument::fromJson(text).array();
}

QJsonObject row(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// With old left at its default, the row can be matched only through the key in record.
PostgresChangePayload change(const char *type, const char *record, const char *old = "{}")
{
    return PostgresChangePayload{
        QString::fromLatin1(type), QStringLiteral("public"), QStringLiteral("t"), row(record), row(old), {}, {}};
}

// One table entry: the list before, the change, the expected return value of applyChange and the
// list after. The name labels a failed expectation.
struct ChangeCase
{
    const char *name;
    const char *before;
    PostgresChangePayload change;
    bool emits;
    const char *after;
};

TEST(StreamChanges, AppliedToTheInMemoryList)
{
    // An insert whose key is already listed replaces that row in place, so id 1 goes from n 0 to n
    // 4 without a duplicate. Deletes carry an empty new record, so their key has to come from the
    // old one.
    const ChangeCase cases[] = {
        {"insert_appends", R"([{"id":1}])", change("INSERT", R"({"id":2})"), true, R"([{"id":1},{"id":2}])"},
        {"insert_of_a_fetched_row_replaces_it", R"([{"id":1,"n":0},{"id":2}])", change("INSERT", R"({"id":1,"n":4})"),
         true, R"([{"id":1,"n":4},{"id":2}])"},
        {"update_replaces", R"([{"id":1,"n":0},{"id":2,"n":0}])", change("UPDATE", R"({"id":2,"n":5})", R"({"id":2})"),
         true, R"([{"id":1,"n":0},{"id":2,"n":5}])"},
        {"update_of_unknown_row_appends", R"([{"id":1}])", change("UPDATE", R"({"id":9,"n":1})"), true,
         R"([{"id":1},{"id":9,"n":1}])"},
        {"delete_removes", R"([{"id":1},{"id":2}])", change("DELETE", "{}", R"({"id":1})"), true, R"([{"id":2}])"},
        {"delete_of_unknown_row_emits_nothing", R"([{"id":1}])", change("DELETE", "{}", R"({"id":7})"), false,
         R"([{"id":1}])"},
    };
    for (const ChangeCase &c : cases) {
        // applyChange edits its argument, so each case starts from a fresh list.
        QJsonArray list = rows(c.before);
        EXPECT_EQ(stream::applyChange(list, c.change, {QStringLiteral("id")}), c.emits) << c.name;
        EXPECT_EQ(list, rows(c.after)) << c.name;
    }
}

TEST(StreamChanges, CompositeKeysMatchOnEveryColumn)
{
    QJsonArray list = rows(R"([{"a":1,"b":"x","n":0},{"a":1,"b":"y","n":0}])");
    // Both rows have a=1; matching on that column alone would wrongly hit the row with b=x.
    EXPECT_TRUE(stream::applyChange(list, change("UPDATE", R"({"a":1,"b":"y","n":3})"),
                                    {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(list, rows(R"([{"a":1,"b":"x","n":0},{"a":1,"b":"y","n":3}])"));
}

TEST(StreamView, SortsDescendingByDefaultAndLimitsTheEmission)
{
    QJsonArray list = rows(R"([{"id":1,"at":"2024-01-02"},{"id":2,"at":"2024-03-01"},{"id":3,"at":"2024-02-01"}])");
    const QJsonArray emitted = stream::view(list, stream::Order{QStringLiteral("at")}, 2);
    // The limit applies after sorting: March and February stay, January is cut.
    EXPECT_EQ(emitted, rows(R"([{"id":2,"at":"2024-03-01"},{"id":3,"at":"2024-02-01"}])"));
    EXPECT_EQ(list.size(), 3) << "the list itself is never trimmed";
    // id 1 started first and is now last, so view sorts the caller's list in place.
    EXPECT_EQ(list.last().toObject().value("id"), 1);
}

TEST(StreamView, OnlyLikeValuesAreOrdered)
{
    EXPECT_LT(stream::compareValues(1, 2), 0);
    EXPECT_GT(stream::compareValues(QStringLiteral("b"), QStringLiteral("a")), 0);
    // Null, mixed types and booleans compare as equal instead of getting an order by type.
    EXPECT_EQ(stream::compareValues(QJsonValue::Null, 1), 0);
    EXPECT_EQ(stream::compareValues(QStringLiteral("1"), 1), 0);
    EXPECT_EQ(stream::compareValues(true, false), 0);

    QJsonArray list = rows(R"([{"id":1,"n":2},{"id":2,"n":1},{"id":3,"n":3}])");
    // The true flag switches to ascending, and without a limit every row is emitted.
    EXPECT_EQ(stream::view(list, stream::Order{QStringLiteral("n"), true}, std::nullopt),
              rows(R"([{"id":2,"n":1},{"id":1,"n":2},{"id":3,"n":3}])"));
}

TEST(StreamFilter, SameConditionForRealtime)
{
    EXPECT_EQ(stream::realtimeFilter({QStringLiteral("store_id"), QStringLiteral("eq"), 42}), "store_id=eq.42");
    // List items are quoted and put in parentheses, whereas the single number above stays bare.
    EXPECT_EQ(stream::realtimeFilter({QStringLiteral("kind"), QStringLiteral("in"), QVariantList{"a", "b"}}),
              "kind=in.(\"a\",\"b\")");
}

TEST(TableStreamLife, AFailedFirstFetchReportsAndCloses)
{
    // Port 1 on loopback refuses at once: the first fetch fails without any server.
    ClientOptions options;
    options.realtime.reconnectDelays = {std::chrono::milliseconds(50)};
    Client client(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("key"), options);
    TableStream *tableStream = client.from(QStringLiteral("t")).stream({QStringLiteral("id")}).listen(&client);
    // The spies are attached before wait() runs the event loop; a signal emitted earlier would go
    // unrecorded.
    QSignalSpy errors(tableStream, &TableStream::error);
    QSignalSpy closed(tableStream, &TableStream::closed);
    QSignalSpy data(tableStream, &TableStream::data);
    ASSERT_TRUE(closed.wait(10000));
    EXPECT_GE(errors.count(), 1);
    // A failed fetch must not look like an empty table, so no data signal may appear.
    EXPECT_EQ(data.count(), 0);
    EXPECT_TRUE(tableStream->isClosed());
}

} // namespace
