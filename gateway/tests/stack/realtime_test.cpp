// The realtime websocket against the running stack, in both protocol versions: Phoenix frames in and out, row
// changes written straight into the database under each user's own identity, broadcasts between sockets, and
// private topics decided by company membership.
#include "raw_connection.h"
#include "realtime_test_support.h"
#include "second_gateway.h"

#include <QElapsedTimer>

using namespace korvan::gateway;
using namespace korvan::gateway::testing;

// Talks to the gateway as several clients at once and checks what each socket hears, and in which
// order. In most tests clients join their topics first, then a row is written through m_db or a
// frame is sent, and next() reads the messages as they come. Silence is proved by order and not by
// waiting: a heartbeat goes out once a later message has arrived somewhere, and its reply must be
// the next thing heard. Tests of RealtimeTest run once for each protocol version; where a test
// needs settings of its own, it starts a second gateway.
INSTANTIATE_TEST_SUITE_P(BothVersions, RealtimeTest, ::testing::Values(kVsn1, kVsn2), versionName);

// There are two kinds of refusal here. A wrong path or key is told through a websocket close code,
// while an unknown version gets a plain HTTP answer, which is why the second half reads raw bytes.
TEST_P(RealtimeTest, SocketNeedsTheRealtimePathAndAProjectKey)
{
    // The claims are well formed, with a role and an expiry, so the signature is the one thing
    // that can get this key refused.
    const QByteArray forged = signJwt(QJsonObject{{"role", "anon"}, {"exp", 4102444800.0}}, "not the project secret");
    // replace() edits a string in place, hence the QString made for it. That third address keeps
    // the valid key, so its path alone is wrong.
    for (const QString &url : {socketUrl("nonsense"), socketUrl(forged),
                               QString(socketUrl(m_env->publishableKey)).replace("/realtime/v1/", "/elsewhere/")}) {
        PhoenixClient client;
        // The result is not looked at: what counts is the code the socket is closed with.
        client.open(url);
        EXPECT_TRUE(client.waitClosed()) << url.toStdString();
        EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated) << url.toStdString();
    }
    // A version this gateway does not speak is refused at the upgrade with an HTTP error, no handshake; the ones
    // it speaks, or none named, are upgraded.
    const struct
    {
        QByteArray query;
        int status;
        QString refusedVersion;
    } upgrades[] = {
        {"vsn=3.0.0", 400, "3.0.0"},     {"vsn=2.0", 400, "2.0"}, {"vsn=1.0.0.1", 400, "1.0.0.1"},
        {"vsn=2.0.0%20", 400, "2.0.0 "}, {"vsn=", 101, {}},       {"", 101, {}},
        {"vsn=1.0.0", 101, {}},          {"vsn=2.0.0", 101, {}},
    };
    for (const auto &upgrade : upgrades) {
        // A raw connection shows the status line, headers and body of the HTTP answer as they were
        // sent.
        RawConnection raw(quint16(QUrl(m_env->url).port()));
        // The upgrade headers are complete and the key is valid, so the version alone decides the
        // status. An empty query gives "?&apikey=...", which stands for a client that names no
        // version.
        raw.send("GET /realtime/v1/websocket?" + upgrade.query + "&apikey=" + m_env->publishableKey +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        const QByteArray answer = raw.readAnswer();
        EXPECT_EQ(RawConnection::statusOf(answer), upgrade.status)
            << upgrade.query.constData() << ": " << answer.constData();
        // An upgraded connection has no body to check; it ends with raw at the end of this round.
        if (upgrade.status != 400)
            continue;
        // The body starts after the blank line that ends the headers; the 4 skips the two line
        // ends found by indexOf.
        const QJsonObject body = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
        EXPECT_EQ(body.value("message"), "unsupported protocol version " + upgrade.refusedVersion)
            << upgrade.query.constData();
        EXPECT_TRUE(answer.toLower().contains("content-type: application/json")) << answer.constData();
        // After refusing, the gateway has to close the connection itself, or a client would be
        // left holding a socket that never becomes a websocket.
        EXPECT_TRUE(raw.waitClosed(kRealtimeWaitMs)) << upgrade.query.constData();
    }
    PhoenixClient refused;
    EXPECT_FALSE(refused.open(socketUrl(m_env->publishableKey, "3.0.0")));
    // The key may come as a header instead.
    PhoenixClient client(GetParam());
    // With an empty key the address still holds "&apikey=", which is cut out so that the header is
    // the single place the key comes from.
    QString withoutKey = socketUrl({});
    ASSERT_TRUE(client.open(withoutKey.remove("&apikey="), m_env->publishableKey));
    EXPECT_EQ(client.replyTo(client.send("phoenix", "heartbeat")).value("payload")["status"], "ok");
}

// Both answers carry the ref of the frame they answer, which is how a client pairs them. The
// heartbeat's reply is compared as a whole object, so an extra field would fail too.
TEST_P(RealtimeTest, HeartbeatIsAnsweredAndUnjoinedTopicsAreRefused)
{
    auto client = connect();
    const QString heartbeat = client->send("phoenix", "heartbeat");
    EXPECT_EQ(client->next(), QJsonObject({{"topic", "phoenix"},
                                           {"event", "phx_reply"},
                                           {"ref", heartbeat},
                                           {"payload", QJsonObject{{"status", "ok"}, {"response", QJsonObject()}}}}));
    // This socket never joined the topic, so the broadcast gets an error reply even though nobody
    // asked for an acknowledgement.
    const QString stray = client->send("realtime:nobody-joined", "broadcast", {{"type", "broadcast"}, {"event", "x"}});
    const QJsonObject reply = client->next();
    EXPECT_EQ(reply.value("ref"), stray);
    EXPECT_EQ(reply.value("payload")["status"], "error");
    EXPECT_EQ(reply.value("payload")["response"]["reason"], "unmatched topic");
}

TEST_P(RealtimeTest, JoinEchoesEveryBindingInOrderWithAnIdThenConfirmsTheSubscription)
{
    const User user = createUser();
    auto client = connect();
    // Three shapes of binding: one with a filter, one for all events of a table, and one for a
    // whole schema, which names no table and must be echoed without one.
    const QJsonArray bindings{itemsBinding("INSERT", "amount=eq.5"), itemsBinding("*"),
                              QJsonObject{{"event", "DELETE"}, {"schema", "korvan_test"}}};
    const QString topic = uniqueTopic("join-");
    const QJsonObject reply = client->join(topic, changesConfig(bindings), user.token);
    ASSERT_EQ(reply.value("payload")["status"], "ok") << QJsonDocument(reply).toJson().constData();
    const QJsonArray echoed = reply.value("payload")["response"]["postgres_changes"].toArray();
    ASSERT_EQ(echoed.size(), bindings.size());
    // Position matters, since a client matches its bindings to the ids by index. Once the id is
    // taken out, the rest must equal what was sent, with nothing added or dropped.
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        QJsonObject withoutId = echoed[i].toObject();
        EXPECT_TRUE(withoutId.take("id").isDouble());
        EXPECT_EQ(withoutId, bindings[i].toObject());
    }
    // The first two bindings follow the same table and still need ids of their own, because a
    // change names the bindings it matched by id.
    EXPECT_NE(echoed[0]["id"], echoed[1]["id"]);
    EXPECT_EQ(client->lastSystem().value("event"), "system");
    // mid(9) drops the nine characters of "realtime:", so the channel is named here without the
    // prefix its topic carries.
    EXPECT_EQ(client->lastSystem().value("payload").toObject(), QJsonObject({{"extension", "postgres_changes"},
                                                                             {"status", "ok"},
                                                                             {"message", "Subscribed to PostgreSQL"},
                                                                             {"channel", topic.mid(9)}}));

    // A binding that can never deliver still joins; the system message says why.
    struct Case
    {
        QJsonObject binding;
        QString message;
    };
    // In turn: a value that is no number, a column the table lacks, an operator not taken for this
    // column, and a table that does not exist. The messages are compared by their beginning, as
    // details may follow.
    const Case cases[] = {
        {itemsBinding("*", "amount=eq.many"), "Error parsing `filter` params"},
        {itemsBinding("*", "missing_column=eq.1"), "Error parsing `filter` params"},
        {itemsBinding("*", "amount=like.5"), "Error parsing `filter` params"},
        {QJsonObject{{"event", "*"}, {"schema", "korvan_test"}, {"table", "missing_table"}},
         "Unable to subscribe to changes"},
    };
    for (const Case &c : cases) {
        // The reply to the join is "ok" even here; the failure shows in the system message alone.
        // That message is read before the next round, whose join brings another one.
        const QJsonObject joined = client->join(uniqueTopic("join-"), changesConfig({c.binding}), user.token);
        EXPECT_EQ(joined.value("payload")["status"], "ok");
        EXPECT_EQ(client->lastSystem().value("payload")["status"], "error");
        EXPECT_TRUE(client->lastSystem().value("payload")["message"].toString().startsWith(c.message))
            << client->lastSystem().value("payload")["message"].toString().toStdString();
    }
}

// A NUL in a join's topic or in a filter's value would reach the database as a parameter, which cannot hold one:
// the join is refused at once, naming where, and never subscribes to whatever the bytes would read as (the zero
// uuid, false). A burst of such joins from one account keeps no other company from hearing its changes.
TEST_P(RealtimeTest, AJoinHoldingANulIsRefusedAtOnceAndOtherCompaniesHearEveryChange)
{
    const StackClient stack(*m_env);
    const Company company = createCompany(*m_db, stack);
    ASSERT_FALSE(company.id.isEmpty());
    // Built from a QChar because a plain C string would end at the NUL and give an empty QString.
    const QString nul(QChar(0));
    const QJsonObject companyItems{{"event", "INSERT"}, {"schema", "korvan_test"}, {"table", "realtime_company_items"}};
    QJsonObject zeroCompany = companyItems;
    // Sixteen NULs are as many bytes as a uuid has in binary form, so taken as raw bytes they
    // would have the right length for the column.
    zeroCompany.insert("filter", "company_id=eq." + nul.repeated(16));
    const QJsonObject inactiveStaff{
        {"event", "*"}, {"schema", "public"}, {"table", "staff_members"}, {"filter", "is_active=eq." + nul}};
    struct Case
    {
        const char *name;
        QString topic;
        QJsonObject binding;
        QString reason;
    };
    const Case cases[] = {
        {"a NUL in the topic", uniqueTopic("nul-") + nul, companyItems, "topic cannot contain a NUL character"},
        {"16 NULs for a company's id", uniqueTopic("nul-"), zeroCompany, "filter cannot contain a NUL character"},
        {"a lone NUL for a boolean", uniqueTopic("nul-"), inactiveStaff, "filter cannot contain a NUL character"},
        {"a lone NUL for a row's id", uniqueTopic("nul-"), itemsBinding("*", "id=eq." + nul),
         "filter cannot contain a NUL character"},
        {"a NUL in a list", uniqueTopic("nul-"), itemsBinding("*", "tag=in.(a," + nul + ")"),
         "filter cannot contain a NUL character"},
    };
    // The account that sends the bad joins belongs to no company created here, so the company's
    // follower shares neither its socket nor its user.
    const User sender = createUser();
    auto client = connect();
    for (const Case &c : cases) {
        const QJsonObject reply = client->join(c.topic, changesConfig({c.binding}), sender.token);
        EXPECT_EQ(reply.value("payload")["status"].toString(), "error") << c.name;
        EXPECT_EQ(reply.value("payload")["response"]["reason"].toString(), c.reason) << c.name;
    }

    // The follower is subscribed before the burst begins, so a change it misses cannot be put down
    // to a late join.
    auto follower = connect();
    ASSERT_EQ(follower->join(uniqueTopic("heard-"), changesConfig({companyItems}), company.owner.accessToken)
                  .value("payload")["status"],
              "ok");
    constexpr int kJoins = 100;
    constexpr int kInserts = 20;
    QStringList joins;
    // The payload is put together by hand because join() hands back the reply, so its joins go one
    // after another; plain sends let the frames pile up.
    const QJsonObject burst{{"config", changesConfig({itemsBinding("*", "id=eq." + nul)})},
                            {"access_token", QString::fromUtf8(sender.token)}};
    // The refs are kept and the replies read only after the inserts, so that the rows are written
    // while the gateway may still be busy with the joins.
    for (int i = 0; i < kJoins; ++i)
        joins << client->send(uniqueTopic("burst-"), "phx_join", burst);
    for (int i = 0; i < kInserts; ++i) {
        m_db->run("service_role", {},
                  "INSERT INTO korvan_test.realtime_company_items (company_id, label) VALUES ($1, $2) RETURNING id",
                  {company.id, "heard " + QByteArray::number(i)});
    }
    int heard = 0;
    // The i-th push must carry the i-th label, so order counts as well as number. Were "heard 3"
    // lost, round 3 would read "heard 4", every later round would be off by one too, and the count
    // would end at 3 and not 20.
    for (int i = 0; i < kInserts; ++i) {
        if (follower->next().value("payload")["data"]["record"]["label"] == QStringLiteral("heard %1").arg(i))
            ++heard;
    }
    EXPECT_EQ(heard, kInserts);
    int refused = 0;
    // Each join is looked up by its own ref. A refusal that went missing under the load would show
    // as a count below 100.
    for (const QString &join : joins) {
        if (client->replyTo(join).value("payload")["status"] == "error")
            ++refused;
    }
    EXPECT_EQ(refused, kJoins);
}

// Three bindings follow one table, one for each kind of change. Every push must name just the id
// of the binding for its own event, and its old and new rows must have the fields that kind of
// change allows.
TEST_P(RealtimeTest, ChangesArriveWithTheirShapeRoutedByBindingIds)
{
    const User user = createUser();
    auto client = connect();
    const QString topic = uniqueTopic("shape-");
    const QJsonObject reply = client->join(
        topic, changesConfig({itemsBinding("INSERT"), itemsBinding("UPDATE"), itemsBinding("DELETE")}), user.token);
    const QJsonArray echoed = reply.value("payload")["response"]["postgres_changes"].toArray();
    // Must hold before the ids are read by index below.
    ASSERT_EQ(echoed.size(), 3);

    const QByteArray id = insertItem(user, "first", "7", std::nullopt);
    // Deletes are announced to followers whatever their policies, so the client is told beforehand
    // which row's delete this test waits for.
    client->expectDeleteOf(id);
    const QJsonObject inserted = client->next();
    EXPECT_EQ(inserted.value("topic"), topic);
    EXPECT_EQ(inserted.value("event"), "postgres_changes");
    // A push answers no frame of the client, so its ref is null.
    EXPECT_TRUE(inserted.value("ref").isNull());
    EXPECT_EQ(idsOf(inserted), QList<int>{echoed[0]["id"].toInt()});
    const QJsonObject data = inserted.value("payload")["data"].toObject();
    EXPECT_EQ(data.value("schema"), "korvan_test");
    EXPECT_EQ(data.value("table"), "realtime_items");
    EXPECT_EQ(data.value("type"), "INSERT");
    EXPECT_TRUE(data.value("errors").isNull());
    EXPECT_TRUE(QDateTime::fromString(data.value("commit_timestamp").toString(), Qt::ISODateWithMs).isValid());
    // The type is given by the database's internal name, int8, and not as bigint.
    EXPECT_EQ(data.value("columns").toArray().first(), QJsonObject({{"name", "id"}, {"type", "int8"}}));
    // Compared as a whole: the amount, passed in as text, comes back as the number 7, and the
    // empty tag is present as null and not left out.
    EXPECT_EQ(data.value("record").toObject(), QJsonObject({{"id", id.toLongLong()},
                                                            {"owner_id", user.id},
                                                            {"label", "first"},
                                                            {"amount", 7},
                                                            {"tag", QJsonValue::Null}}));
    EXPECT_FALSE(data.contains("old_record"));

    m_db->run("authenticated", user.claims, "UPDATE korvan_test.realtime_items SET amount = 8 WHERE id = $1", {id});
    const QJsonObject updated = client->next();
    EXPECT_EQ(idsOf(updated), QList<int>{echoed[1]["id"].toInt()});
    EXPECT_EQ(updated.value("payload")["data"]["record"]["amount"], 8);
    // The old row holds the key alone; the former amount, 7, is not in it.
    EXPECT_EQ(updated.value("payload")["data"]["old_record"].toObject(), QJsonObject({{"id", id.toLongLong()}}));

    m_db->run("authenticated", user.claims, "DELETE FROM korvan_test.realtime_items WHERE id = $1", {id});
    const QJsonObject deleted = client->next();
    EXPECT_EQ(idsOf(deleted), QList<int>{echoed[2]["id"].toInt()});
    EXPECT_EQ(deleted.value("payload")["data"]["type"], "DELETE");
    EXPECT_EQ(deleted.value("payload")["data"]["old_record"].toObject(), QJsonObject({{"id", id.toLongLong()}}));
    EXPECT_FALSE(deleted.value("payload")["data"].toObject().contains("record"));

    // A row too large for one notification is read back whole.
    const QByteArray longLabel(9000, 'x');
    // By default a Postgres notification must stay below 8000 bytes, so a label of 9000 cannot
    // travel inside one and the row has to be fetched from its table.
    insertItem(user, longLabel, std::nullopt, std::nullopt);
    EXPECT_EQ(client->next().value("payload")["data"]["record"]["label"].toString().size(), longLabel.size());
}

// A change that fits several bindings of one channel arrives as one message that lists all their
// ids, and not as one message for each binding.
TEST_P(RealtimeTest, FiltersSelectTheBindingsAChangeMatches)
{
    const User user = createUser();
    auto client = connect();
    // The quotes in the list keep "dark blue" together as one value with its space.
    const QJsonObject reply =
        client->join(uniqueTopic("filters-"),
                     changesConfig({itemsBinding("*", "amount=eq.5"), itemsBinding("*", "tag=in.(red,\"dark blue\")"),
                                    itemsBinding("*", "amount=gte.10"), itemsBinding("*", "tag=neq.red")}),
                     user.token);
    const QJsonArray echoed = reply.value("payload")["response"]["postgres_changes"].toArray();
    ASSERT_EQ(echoed.size(), 4);
    // Turns a binding's position in the join into the id the gateway gave it, so the table below
    // can speak of positions 0 to 3.
    const auto id = [echoed](int binding) { return echoed[binding]["id"].toInt(); };
    struct Case
    {
        std::optional<QByteArray> amount;
        std::optional<QByteArray> tag;
        QList<int> bindings;
    };
    // The first row, traced: 5 equals 5 and red is in the list, so 0 and 1 match; 5 is below 10
    // and red is the excluded tag, so 2 and 3 do not. In the second, 12 is not 5 but at least 10,
    // and "dark blue" is in the list and is not red, which gives 1, 2 and 3.
    const Case cases[] = {
        {"5", "red", {0, 1}},
        {"12", "dark blue", {1, 2, 3}},
        {std::nullopt, "green", {3}}, // NULL amount matches neither eq nor gte
        {"5", std::nullopt, {0}},     // NULL tag matches neither in nor neq
    };
    for (const Case &c : cases) {
        insertItem(user, "filtered", c.amount, c.tag);
        QList<int> expected;
        for (const int binding : c.bindings)
            expected.append(id(binding));
        // Two lists are compared, so the ids must also come in the order of the bindings.
        EXPECT_EQ(idsOf(client->next()), expected)
            << c.amount.value_or("NULL").constData() << " " << c.tag.value_or("NULL").constData();
    }
    // A change no binding matches sends nothing: the next message is the one after it.
    insertItem(user, "unmatched", "1", std::nullopt);
    // The row before has amount 1 and no tag: 1 is neither 5 nor at least 10, and a NULL tag
    // matches no tag filter. Had it been sent all the same, its label would be read here first.
    insertItem(user, "matched", "5", "green");
    EXPECT_EQ(client->next().value("payload")["data"]["record"]["label"], "matched");
}

// Three sockets follow the same table as its owner, as another user and without a token. Inserts
// and updates must reach the row's owner alone, while the delete reaches the others as well.
TEST_P(RealtimeTest, ASubscriberNeverReceivesRowsItsPoliciesHide)
{
    const User owner = createUser();
    const User stranger = createUser();
    auto ownerClient = connect();
    auto strangerClient = connect();
    ownerClient->join(uniqueTopic("rls-"), changesConfig({itemsBinding("*")}), owner.token);
    strangerClient->join(uniqueTopic("rls-"), changesConfig({itemsBinding("*")}), stranger.token);
    // An anonymous subscriber may follow the table but sees none of its rows.
    auto anonClient = connect();
    anonClient->join(uniqueTopic("rls-"), changesConfig({itemsBinding("*")}));

    const QByteArray id = insertItem(owner, "private", "1", std::nullopt);
    anonClient->expectDeleteOf(id);
    m_db->run("authenticated", owner.claims,
              "UPDATE korvan_test.realtime_items SET label = 'still private' WHERE id = $1", {id});
    EXPECT_EQ(ownerClient->next().value("payload")["data"]["type"], "INSERT");
    EXPECT_EQ(ownerClient->next().value("payload")["data"]["type"], "UPDATE");

    // Written after the owner's insert and update, so had either leaked to the stranger it would
    // be read before this row.
    insertItem(stranger, "mine", "2", std::nullopt);
    const QJsonObject first = strangerClient->next();
    EXPECT_EQ(first.value("payload")["data"]["record"]["label"], "mine");
    EXPECT_EQ(first.value("payload")["data"]["record"]["owner_id"], stranger.id);

    // Deletes are announced to every subscriber, another owner's too, with the key alone: a row that is gone
    // cannot be checked against the policies any more, and the hosted service does the same.
    strangerClient->expectDeleteOf(id);
    m_db->run("authenticated", owner.claims, "DELETE FROM korvan_test.realtime_items WHERE id = $1", {id});
    // For the anonymous socket this is the first message read since its join, so it also shows
    // that neither user's inserts nor the update reached it. The loop goes over addresses because
    // a unique_ptr cannot be copied.
    for (const auto *client : {&anonClient, &strangerClient}) {
        const QJsonObject deleted = (*client)->next();
        EXPECT_EQ(deleted.value("payload")["data"]["type"], "DELETE");
        EXPECT_EQ(deleted.value("payload")["data"]["old_record"].toObject(), QJsonObject({{"id", id.toLongLong()}}));
        EXPECT_FALSE(deleted.value("payload")["data"].toObject().contains("record"));
    }
}

TEST_P(RealtimeTest, BroadcastReachesTheOtherSocketsAndTheSenderOnlyWhenAsked)
{
    const User alice = createUser();
    const User bob = createUser();
    const QString topic = uniqueTopic("room-");
    auto sender = connect();
    auto receiver = connect();
    // The two sockets ask for opposite things: the sender wants an acknowledgement but no echo,
    // the receiver an echo but no acknowledgement. So each option is seen both on and off.
    sender->join(topic, {{"broadcast", QJsonObject{{"ack", true}, {"self", false}}}}, alice.token);
    receiver->join(topic, {{"broadcast", QJsonObject{{"ack", false}, {"self", true}}}}, bob.token);

    const QJsonObject message{{"type", "broadcast"}, {"event", "submit"}, {"payload", QJsonObject{{"status", "ok"}}}};
    const QString ref = sender->send(topic, "broadcast", message);
    // With ack the sender gets an ordinary reply under the ref of its own frame.
    EXPECT_EQ(sender->next(), QJsonObject({{"topic", topic},
                                           {"event", "phx_reply"},
                                           {"ref", ref},
                                           {"payload", QJsonObject{{"status", "ok"}, {"response", QJsonObject()}}}}));
    // The other side gets the message unchanged. Its ref is null, since the sender's ref means
    // nothing on another socket.
    EXPECT_EQ(receiver->next(),
              QJsonObject({{"topic", topic}, {"event", "broadcast"}, {"ref", QJsonValue::Null}, {"payload", message}}));

    // With self the sender hears its own message; without ack it gets no reply.
    receiver->send(topic, "broadcast", message);
    // Were a reply sent without ack, it would be a phx_reply and not a broadcast.
    EXPECT_EQ(receiver->next().value("event"), "broadcast");
    EXPECT_EQ(sender->next().value("event"), "broadcast");
}

TEST_P(RealtimeTest, AnonymousBroadcastIsLimitedToOpenTopics)
{
    const User user = createUser();
    // The same steps on two names: a signed-out caller may send on the open one and gets an error
    // on the closed one.
    for (const QString &prefix : {QStringLiteral("korvan-test-closed-"), QStringLiteral("korvan-test-open-")}) {
        const bool open = prefix.contains("open");
        const QString topic = uniqueTopic(prefix);
        auto anon = connect();
        auto listener = connect();
        // With ack the anonymous sender is answered when its message is taken as well as when it
        // is refused, so the reply can be read in both rounds.
        anon->join(topic, {{"broadcast", QJsonObject{{"ack", true}}}});
        listener->join(topic, {}, user.token);
        const QJsonObject reply =
            anon->replyTo(anon->send(topic, "broadcast", {{"type", "broadcast"}, {"event", "anon"}}));
        EXPECT_EQ(reply.value("payload")["status"], open ? "ok" : "error") << topic.toStdString();
        // The listener's next message tells whether the anonymous one came through before it.
        auto signedIn = connect();
        signedIn->join(topic, {}, user.token);
        // Sent after the anonymous broadcast was answered. On the open topic the listener
        // therefore reads "anon" first; on the closed one that message was dropped and "signed-in"
        // is the first it reads.
        signedIn->send(topic, "broadcast", {{"type", "broadcast"}, {"event", "signed-in"}});
        EXPECT_EQ(listener->next().value("payload")["event"], open ? "anon" : "signed-in") << topic.toStdString();
    }
    auto anon = connect();
    // A private topic is decided at the join, where a public one lets the caller in and refuses
    // the broadcast.
    const QJsonObject privateJoin = anon->join(uniqueTopic("korvan-test-closed-"), {{"private", true}});
    EXPECT_EQ(privateJoin.value("payload")["status"], "error");
}

TEST_P(RealtimeTest, JoinRefusesForgedExpiredAndIncompleteTokens)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    struct Case
    {
        QByteArray token;
        QString reason;
    };
    // Each token is turned down for a reason of its own. The first has acceptable claims and a
    // foreign signature, the second ended an hour ago, the next two lack one required claim each,
    // and the last names a session that was never created.
    const Case cases[] = {
        {signJwt(QJsonObject{{"role", "authenticated"}, {"exp", double(now + 3600)}}, "someone else's secret"),
         "Invalid JWT"},
        {token(QJsonObject{{"role", "authenticated"}, {"exp", double(now - 3600)}}), "Token has expired"},
        {token(QJsonObject{{"role", "authenticated"}}), "Fields `role` and `exp` are required in JWT"},
        {token(QJsonObject{{"exp", double(now + 3600)}}), "Fields `role` and `exp` are required in JWT"},
        // A session that was signed out (or never existed) no longer lends its token any rights.
        {token(QJsonObject{{"sub", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {"role", "authenticated"},
                           {"session_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {"exp", double(now + 3600)}}),
         "Session from session_id claim in JWT does not exist"},
    };
    // One socket serves all the cases, so a refused join must leave it usable for the next.
    auto client = connect();
    for (const Case &c : cases) {
        const QJsonObject reply = client->join(uniqueTopic("token-"), changesConfig({itemsBinding("*")}), c.token);
        EXPECT_EQ(reply.value("payload")["status"], "error") << c.reason.toStdString();
        EXPECT_TRUE(reply.value("payload")["response"]["reason"].toString().startsWith(c.reason))
            << reply.value("payload")["response"]["reason"].toString().toStdString();
    }
}

TEST_P(RealtimeTest, AccessTokenUpdatesTheChannelsIdentityAndAnExpiredOneClosesIt)
{
    const User user = createUser();
    auto client = connect();
    const QString topic = uniqueTopic("refresh-");
    // Joined without a token, so the channel starts as anonymous and could not see the user's
    // rows.
    client->join(topic, changesConfig({itemsBinding("INSERT")}));

    // Frames are handled in order: once the heartbeat is answered, the new token is in force.
    client->send(topic, "access_token", {{"access_token", QString::fromUtf8(user.token)}});
    // Without this wait the insert, which goes to the database and not through the socket, could
    // overtake the new token and be checked as anonymous.
    client->replyTo(client->send("phoenix", "heartbeat"));
    insertItem(user, "after sign-in", "1", std::nullopt);
    EXPECT_EQ(client->next().value("payload")["data"]["record"]["label"], "after sign-in");

    // The same user and role as before, so the expiry is what ends the channel.
    const QByteArray expired = token(QJsonObject{
        {"sub", user.id}, {"role", "authenticated"}, {"exp", double(QDateTime::currentSecsSinceEpoch() - 3600)}});
    client->send(topic, "access_token", {{"access_token", QString::fromUtf8(expired)}});
    // The order is fixed: first a system message with the error, then the close, so a client
    // learns why before its channel goes.
    const QJsonObject system = client->next();
    EXPECT_EQ(system.value("event"), "system");
    EXPECT_EQ(system.value("payload")["status"], "error");
    EXPECT_EQ(client->next().value("event"), "phx_close");
    const QString ref = client->send(topic, "broadcast", {{"type", "broadcast"}, {"event", "late"}});
    // The channel is gone but the socket is still open, so a late broadcast is answered like one
    // to a topic that was never joined.
    EXPECT_EQ(client->replyTo(ref).value("payload")["response"]["reason"], "unmatched topic");
}

TEST_P(RealtimeTest, ChannelsOfASignedOutSessionAreClosedWithinTheSessionCheckInterval)
{
    // A gateway of its own that checks every second; the sign-out goes through the shared stack's gateway, so this
    // one learns of it only by checking.
    const SecondGateway gateway(*m_env, {{QStringLiteral("KORVAN_SESSION_CHECK_SECONDS"), QStringLiteral("1")}});
    ASSERT_TRUE(gateway.running());
    const StackClient stack(*m_env);
    // These users come from the stack's client because the test needs an access token whose
    // session can be signed out.
    const TestUser leaving = stack.createUser("rt-leaving");
    const TestUser staying = stack.createUser("rt-staying");
    const QString topic = uniqueTopic("session-");
    // Two sockets share the leaving user's token; the other user's session stays open.
    std::vector<std::pair<const TestUser *, std::unique_ptr<PhoenixClient>>> subscribers;
    // The leaving user is listed twice to get two sockets on one session. The one who stays comes
    // last, which is what back() relies on further down.
    for (const TestUser *user : {&leaving, &leaving, &staying}) {
        // The client is opened by hand, with the second gateway's address, because that is the
        // gateway whose interval is being tested.
        auto client = std::make_unique<PhoenixClient>(GetParam());
        ASSERT_TRUE(client->open(socketUrl(m_env->publishableKey, {}, gateway.url())));
        ASSERT_EQ(
            client->join(topic, changesConfig({itemsBinding("INSERT")}), user->accessToken).value("payload")["status"],
            "ok");
        EXPECT_EQ(client->lastSystem().value("payload")["status"], "ok");
        subscribers.emplace_back(user, std::move(client));
    }

    // The local scope ends the session of this token alone. Nothing on the way tells the second
    // gateway about it.
    ASSERT_EQ(send("POST", m_env->url + "/auth/v1/logout?scope=local",
                   {{"apikey", m_env->publishableKey}, {"Authorization", "Bearer " + leaving.accessToken}})
                  .status,
              204);
    QElapsedTimer sinceSignOut;
    sinceSignOut.start();
    // Both sockets must be closed, so ending a session may not stop at the first channel found for
    // it.
    for (const auto &[user, client] : subscribers) {
        if (user != &leaving)
            continue;
        const QJsonObject system = client->next();
        EXPECT_EQ(system.value("event"), "system");
        EXPECT_EQ(system.value("payload")["status"], "error");
        EXPECT_EQ(system.value("payload")["message"], "Session from session_id claim in JWT does not exist");
        EXPECT_EQ(client->next().value("event"), "phx_close");
    }
    // The check comes round every second; the rest is slack for a busy machine.
    EXPECT_LT(sinceSignOut.elapsed(), 3000);

    // The open session's channel is still joined: its broadcast is taken without a word, not refused as unmatched.
    PhoenixClient &stayed = *subscribers.back().second;
    // The join did not ask for an acknowledgement, so an accepted broadcast is silent. If the
    // channel had been closed, an error reply would come before the heartbeat's.
    stayed.send(topic, "broadcast", {{"type", "broadcast"}, {"event", "still-here"}});
    const QString heartbeat = stayed.send("phoenix", "heartbeat");
    EXPECT_EQ(stayed.next().value("ref"), heartbeat);
}

TEST_P(RealtimeTest, LeaveRepliesThenClosesTheChannel)
{
    auto client = connect();
    const QString topic = uniqueTopic("leave-");
    const QJsonObject joined = client->join(topic, {});
    ASSERT_EQ(joined.value("payload")["status"], "ok");
    // Two messages follow: the reply, which carries the ref of this frame, and then the close.
    const QString ref = client->send(topic, "phx_leave");
    EXPECT_EQ(client->next().value("ref"), ref);
    const QJsonObject closed = client->next();
    EXPECT_EQ(closed.value("event"), "phx_close");
    // The close carries the ref of the join and not that of the leave, so a client that joined the
    // topic again can tell which of its joins has ended.
    EXPECT_EQ(closed.value("ref"), joined.value("ref"));
}

TEST_P(RealtimeTest, PresenceStateThenDiffsForTrackUntrackAndLeave)
{
    const User user = createUser();
    const QString topic = uniqueTopic("presence-");
    // The key is the name under which a member's entries appear in the state and in the diffs.
    const auto presenceConfig = [](const QString &key) {
        return QJsonObject{{"presence", QJsonObject{{"key", key}, {"enabled", true}}}};
    };
    auto alice = connect();
    auto bob = connect();
    // Set before the joins, because the presence state follows a join at once and has to be there
    // for next() to read.
    for (PhoenixClient *client : {alice.get(), bob.get()})
        client->keepPresence();
    alice->join(topic, presenceConfig("alice"), user.token);
    EXPECT_EQ(
        alice->next(),
        QJsonObject(
            {{"topic", topic}, {"event", "presence_state"}, {"ref", QJsonValue::Null}, {"payload", QJsonObject()}}));
    bob->join(topic, presenceConfig("bob"), user.token);
    // Alice has joined but tracked nothing yet, so the state is still empty: joining does not make
    // anyone present.
    EXPECT_EQ(bob->next().value("payload").toObject(), QJsonObject());

    const QString track = alice->send(
        topic, "presence", {{"type", "presence"}, {"event", "track"}, {"payload", QJsonObject{{"negozio", "Bari"}}}});
    // The sender reads the reply to its track first and then the diff, which goes to it as well as
    // to Bob.
    EXPECT_EQ(alice->next().value("ref"), track);
    for (PhoenixClient *client : {alice.get(), bob.get()}) {
        const QJsonObject diff = client->next();
        EXPECT_EQ(diff.value("event"), "presence_diff");
        EXPECT_EQ(diff.value("payload")["leaves"].toObject(), QJsonObject());
        // phx_ref is made by the gateway and cannot be known beforehand, so it is checked for
        // being a string and taken out; what is left must be just what Alice tracked.
        QJsonObject meta = diff.value("payload")["joins"]["alice"]["metas"][0].toObject();
        EXPECT_TRUE(meta.take("phx_ref").isString());
        EXPECT_EQ(meta, QJsonObject({{"negozio", "Bari"}}));
    }
    // A later join finds what is tracked in its state.
    auto carol = connect();
    carol->keepPresence();
    // Carol joins with an empty key and tracks nothing, so no entry of her own mixes with what she
    // reads.
    carol->join(topic, presenceConfig(""), user.token);
    EXPECT_EQ(carol->next().value("payload")["alice"]["metas"][0]["negozio"], "Bari");

    // Untrack and leave: the others are told what left.
    bob->send(topic, "presence",
              {{"type", "presence"}, {"event", "track"}, {"payload", QJsonObject{{"stato", "in cassa"}}}});
    // From here on Carol's socket alone is read; what Bob and Alice receive stays unread and plays
    // no part.
    EXPECT_EQ(carol->next().value("payload")["joins"]["bob"]["metas"][0]["stato"], "in cassa");
    bob->send(topic, "presence", {{"type", "presence"}, {"event", "untrack"}});
    EXPECT_EQ(carol->next().value("payload")["leaves"]["bob"]["metas"][0]["stato"], "in cassa");
    alice->send(topic, "phx_leave");
    // Alice never untracked, so leaving the channel must remove her presence by itself, and the
    // diff still shows what she had tracked.
    EXPECT_EQ(carol->next().value("payload")["leaves"]["alice"]["metas"][0]["negozio"], "Bari");

    // An anonymous caller on a topic no pattern opens has no presence there.
    auto anon = connect();
    anon->keepPresence();
    anon->join(topic, presenceConfig("anon"));
    const QString refused =
        anon->send(topic, "presence", {{"type", "presence"}, {"event", "track"}, {"payload", QJsonObject()}});
    const QJsonObject reply = anon->next();
    EXPECT_EQ(reply.value("ref"), refused) << "no presence_state comes before the reply";
    EXPECT_EQ(reply.value("payload")["status"], "error");
    const QString heartbeat = carol->send("phoenix", "heartbeat");
    // Sent after the refusal was answered, so a diff for the refused entry would have been read in
    // place of this reply.
    EXPECT_EQ(carol->next().value("ref"), heartbeat) << "carol heard nothing of the refused track";
}

namespace {

// The reason names the topic without its prefix: for "realtime:company-1" it ends in "company-1".
QString refusal(const QString &topic)
{
    return "Unauthorized: You do not have permissions to read from this Channel topic: " +
           topic.mid(QStringLiteral("realtime:").size());
}

// With ack a member can tell that its broadcast was taken, and without self its own message does
// not come back to it.
const QJsonObject kPrivate{{"private", true}, {"broadcast", QJsonObject{{"ack", true}, {"self", false}}}};

} // namespace

TEST_P(RealtimeTest, ACompanyTopicIsOnlyForTheCompanysMembers)
{
    const StackClient stack(*m_env);
    const Company company = createCompany(*m_db, stack);
    ASSERT_FALSE(company.id.isEmpty());
    const TestUser stranger = stack.createUser("rt-stranger");
    const QString topic = "realtime:company-" + QString::fromUtf8(company.id);
    struct Case
    {
        const char *who;
        QByteArray token; // empty: the socket's anonymous key
        bool allowed;
    };
    // The allowed ones come first and keep this order in members: 0 is the owner, 1 the staff
    // member and 2 the service role. The steps below count on it.
    const Case cases[] = {
        {"owner", company.owner.accessToken, true},
        {"staff member", company.staff.accessToken, true},
        {"service role", m_env->serviceKey, true},
        {"member of no company", stranger.accessToken, false},
        {"anonymous", {}, false},
    };
    // Keeps the admitted sockets open for the steps below; a refused one is closed when its round
    // ends.
    std::vector<std::unique_ptr<PhoenixClient>> members;
    for (const Case &c : cases) {
        auto client = connect();
        const QJsonObject reply = client->join(topic, kPrivate, c.token);
        EXPECT_EQ(reply.value("payload")["status"], c.allowed ? "ok" : "error") << c.who;
        if (c.allowed) {
            members.push_back(std::move(client));
        } else {
            EXPECT_EQ(reply.value("payload")["response"]["reason"], refusal(topic)) << c.who;
        }
    }
    // Must hold before members is read by index.
    ASSERT_EQ(members.size(), 3u);

    // The public channel of the same name is another room: a stranger there neither reaches nor hears the members.
    auto outsider = connect();
    // The same name joined without the private flag. The join is let through, and the restriction
    // shows when the stranger tries to write.
    ASSERT_EQ(outsider->join(topic, {{"broadcast", QJsonObject{{"ack", true}}}}, stranger.accessToken)
                  .value("payload")["status"],
              "ok");
    const QString intrusion = outsider->send(topic, "broadcast", {{"type", "broadcast"}, {"event", "intrusion"}});
    EXPECT_EQ(outsider->replyTo(intrusion).value("payload")["response"]["reason"],
              "Unauthorized: You do not have permissions to write to this Channel topic: " + topic.mid(9));
    const QString shift = members[0]->send(
        topic, "broadcast", {{"type", "broadcast"}, {"event", "shift"}, {"payload", QJsonObject{{"n", 1}}}});
    EXPECT_EQ(members[0]->replyTo(shift).value("payload")["status"], "ok");
    // Starts at 1 because the sender hears no echo. The shift must be the first thing the others
    // read, which shows that the earlier intrusion did not reach them.
    for (size_t i = 1; i < members.size(); ++i)
        EXPECT_EQ(members[i]->next().value("payload").toObject(),
                  QJsonObject({{"type", "broadcast"}, {"event", "shift"}, {"payload", QJsonObject{{"n", 1}}}}));
    // The shift had reached the members by now, so if the public room heard it too, it would be
    // read before this reply.
    const QString heartbeat = outsider->send("phoenix", "heartbeat");
    EXPECT_EQ(outsider->next().value("ref"), heartbeat);

    // A member whose token changes to a stranger's loses the channel.
    members[1]->send(topic, "access_token", {{"access_token", QString::fromUtf8(stranger.accessToken)}});
    // A new token is held to the same rule as a join, and the reason is the same text. The channel
    // ends after the message, as it does for an expired token.
    const QJsonObject system = members[1]->next();
    EXPECT_EQ(system.value("event"), "system");
    EXPECT_EQ(system.value("payload")["message"], refusal(topic));
    EXPECT_EQ(members[1]->next().value("event"), "phx_close");
}

TEST_P(RealtimeTest, FollowersOfOneTableHearOnlyTheirCompanysRowsAndARevokedMemberStops)
{
    const StackClient stack(*m_env);
    const Company first = createCompany(*m_db, stack);
    const Company second = createCompany(*m_db, stack);
    ASSERT_FALSE(first.id.isEmpty());
    ASSERT_FALSE(second.id.isEmpty());
    // Members of two companies, an outsider and an anonymous socket at once: whether a follower's row is decided
    // by its own check or by one made for its company's members, nothing decided for one may reach another.
    struct Follower
    {
        const char *who;
        QByteArray token;   // empty: the socket's anonymous key
        QByteArray company; // whose rows it hears; empty: none
        std::unique_ptr<PhoenixClient> client;
    };
    Follower followers[] = {
        // Second's first: each change is inserted after first's, so once they heard theirs all pushes were sent.
        {"second's owner", second.owner.accessToken, second.id, {}},
        {"second's staff member", second.staff.accessToken, second.id, {}},
        {"first's owner", first.owner.accessToken, first.id, {}},
        {"first's owner, second socket", first.owner.accessToken, first.id, {}},
        {"first's staff member", first.staff.accessToken, first.id, {}},
        {"member of no company", stack.createUser("rt-outsider").accessToken, {}, {}},
        {"anonymous", {}, {}, {}},
    };
    const QJsonObject binding{{"event", "INSERT"}, {"schema", "korvan_test"}, {"table", "realtime_company_items"}};
    for (Follower &follower : followers) {
        // All seven sockets are joined before the first insert, so followers with and without the
        // right to a row are there when it is decided.
        follower.client = connect();
        ASSERT_EQ(follower.client->join(uniqueTopic("tenants-"), changesConfig({binding}), follower.token)
                      .value("payload")["status"],
                  "ok")
            << follower.who;
    }
    const auto insert = [this](const QByteArray &company, const QByteArray &label) {
        m_db->run("service_role", {},
                  "INSERT INTO korvan_test.realtime_company_items (company_id, label) VALUES ($1, $2) RETURNING id",
                  {company, label});
    };
    // Whether the follower hears exactly these labels, in order, and then nothing more: once a later change has
    // reached another socket, every push of the earlier ones was sent, so the heartbeat's reply comes next.
    const auto hears = [](Follower &follower, const QList<QByteArray> &labels) {
        // next() takes one message at a time, so a row of the other company would turn up in place
        // of an expected label.
        for (const QByteArray &label : labels)
            EXPECT_EQ(follower.client->next().value("payload")["data"]["record"]["label"], QString::fromUtf8(label))
                << follower.who;
        const QString heartbeat = follower.client->send("phoenix", "heartbeat");
        EXPECT_EQ(follower.client->next().value("ref"), heartbeat) << follower.who << " heard more";
    };

    // The companies' rows alternate, so a decision wrongly carried over from the change before
    // would show at the very next one. The second round repeats it when earlier results may be
    // remembered.
    for (const QByteArray &round : {QByteArray("1"), QByteArray("2")}) {
        insert(first.id, "first " + round);
        insert(second.id, "second " + round);
    }
    // Goes in the order of the array, with the second company's followers first, which is what the
    // silence check in hears() rests on.
    for (Follower &follower : followers) {
        if (follower.company == first.id)
            hears(follower, {"first 1", "first 2"});
        else if (follower.company == second.id)
            hears(follower, {"second 1", "second 2"});
        else
            hears(follower, {});
    }

    // The staff member loses the company: from the next change on, their socket hears none of its rows.
    m_db->run("service_role", {},
              "DELETE FROM public.staff_members WHERE company_id = $1 AND user_id = $2 RETURNING id",
              {first.id, first.staff.id.toUtf8()});
    insert(first.id, "first 3");
    insert(second.id, "second 3");
    // This must come first: once the second company's owner has heard the later row, whatever was
    // sent for "first 3" is already on its way. The dismissed member, followers[4], can then be
    // checked for silence, while the two sockets of the first company's owner still hear it.
    hears(followers[0], {"second 3"});
    hears(followers[2], {"first 3"});
    hears(followers[3], {"first 3"});
    hears(followers[4], {});
}

// A change may be checked as a member an earlier change of the company found, while its members are looked up.
// Two staff members leave in turn, so that the one remembered has left at least once: the one still on the staff
// alone hears each row.
TEST_P(RealtimeTest, AMemberRememberedFromAnEarlierChangeDecidesNothingOnceGone)
{
    const StackClient stack(*m_env);
    const Company company = createCompany(*m_db, stack);
    ASSERT_FALSE(company.id.isEmpty());
    const TestUser other = stack.createUser("rt-staff");
    // Used again below to bring back a member who was dismissed, so both helpers go straight to
    // the membership table and leave the user and the open sockets alone.
    const auto hire = [&](const TestUser &member) {
        m_db->run("service_role", {},
                  "INSERT INTO public.staff_members (company_id, user_id, name) VALUES ($1, $2, 'Staff') RETURNING id",
                  {company.id, member.id.toUtf8()});
    };
    const auto dismiss = [&](const TestUser &member) {
        m_db->run("service_role", {},
                  "DELETE FROM public.staff_members WHERE company_id = $1 AND user_id = $2 RETURNING id",
                  {company.id, member.id.toUtf8()});
    };
    // Both are on the staff before either socket joins, so the first change finds two members to
    // choose from.
    hire(other);
    const QJsonObject binding{{"event", "INSERT"}, {"schema", "korvan_test"}, {"table", "realtime_company_items"}};
    std::unique_ptr<PhoenixClient> first = connect();
    std::unique_ptr<PhoenixClient> second = connect();
    for (const auto &[client, token] :
         {std::pair{first.get(), company.staff.accessToken}, std::pair{second.get(), other.accessToken}})
        ASSERT_EQ(client->join(uniqueTopic("staff-"), changesConfig({binding}), token).value("payload")["status"],
                  "ok");
    const auto insert = [&](const QByteArray &label) {
        m_db->run("service_role", {},
                  "INSERT INTO korvan_test.realtime_company_items (company_id, label) VALUES ($1, $2) RETURNING id",
                  {company.id, label});
    };
    // The one on the staff hears the row; then the other, whose heartbeat's reply comes before anything else.
    const auto onlyHears = [](PhoenixClient &hearing, PhoenixClient &deaf, const QString &label) {
        // The order matters: the row has to arrive at the one entitled to it before the other's
        // silence means anything.
        EXPECT_EQ(hearing.next().value("payload")["data"]["record"]["label"], label);
        const QString heartbeat = deaf.send("phoenix", "heartbeat");
        EXPECT_EQ(deaf.next().value("ref"), heartbeat) << "a member who left heard " << label.toStdString();
    };

    // Heard by both, and the gateway may remember either of them from it.
    insert("both");
    EXPECT_EQ(first->next().value("payload")["data"]["record"]["label"], "both");
    EXPECT_EQ(second->next().value("payload")["data"]["record"]["label"], "both");
    // If the staff member was the one remembered, "second only" would be checked as someone who
    // has left. If it was the other, that happens with "first only" below.
    dismiss(company.staff);
    insert("second only");
    onlyHears(*second, *first, "second only");
    // Hired again before the other is dismissed, so the company has a staff member at every
    // moment. The socket was not joined again: the channel opened at the start must hear rows once
    // more.
    hire(company.staff);
    dismiss(other);
    insert("first only");
    onlyHears(*first, *second, "first only");
}

TEST_P(RealtimeTest, ACompanysChangeIsDecidedOnceYetReachesExactlyWhomTheRulesLetSeeIt)
{
    const StackClient stack(*m_env);
    const Company first = createCompany(*m_db, stack);
    const Company second = createCompany(*m_db, stack);
    ASSERT_FALSE(first.id.isEmpty());
    ASSERT_FALSE(second.id.isEmpty());
    // Members of every kind: the rule opens the company's rows to each of them, whatever their role or state.
    const auto addMember = [&](const Company &company, const char *role, bool active) {
        // Returns the user so that a token can be taken straight from the call. The role and the
        // active flag are what set these members apart.
        const TestUser member = stack.createUser("rt-member");
        m_db->run("service_role", {},
                  "INSERT INTO public.staff_members (company_id, user_id, name, system_role, is_active) "
                  "VALUES ($1, $2, 'Member', $3, $4::boolean) RETURNING id",
                  {company.id, member.id.toUtf8(), QByteArray(role), QByteArray(active ? "true" : "false")});
        return member;
    };
    struct Follower
    {
        const char *who;
        QByteArray token; // empty: the socket's anonymous key
        QString filter;
        // The labels in the order they must arrive. Two entries also stand for a kind of change:
        // "moved" is expected as an update and "deleted" as the delete, which has no label to
        // compare.
        QList<QByteArray> hears;
        std::unique_ptr<PhoenixClient> client;
    };
    // Gives back the new row's id, or nothing if the insert failed.
    const auto insert = [this](const QByteArray &company, const QByteArray &label) {
        return m_db
            ->run("service_role", {},
                  "INSERT INTO korvan_test.realtime_company_items (company_id, label) VALUES ($1, $2) RETURNING id",
                  {company, label})
            .value_or(QByteArray());
    };
    // Written before anyone follows the table, so that only its delete is heard.
    const QByteArray gone = insert(first.id, "gone");
    // The last change is a delete, which every follower without a filter hears whatever its rules: once the first
    // one heard it, every push of every change was sent.
    Follower followers[] = {
        {"second's owner", second.owner.accessToken, {}, {"second 1", "moved", "deleted"}, {}},
        {"second's staff member", second.staff.accessToken, {}, {"second 1", "moved", "deleted"}, {}},
        {"first's owner", first.owner.accessToken, {}, {"first 1", "first-kept", "deleted"}, {}},
        {"first's admin", addMember(first, "admin", true).accessToken, {}, {"first 1", "first-kept", "deleted"}, {}},
        {"first's inactive member",
         addMember(first, "user", false).accessToken,
         {},
         {"first 1", "first-kept", "deleted"},
         {}},
        // A delete carries the key alone, which the label filter never matches.
        {"first's staff member, one label only", first.staff.accessToken, "label=eq.first-kept", {"first-kept"}, {}},
        {"member of no company", stack.createUser("rt-outsider").accessToken, {}, {"deleted"}, {}},
        {"anonymous", {}, {}, {"deleted"}, {}},
    };
    for (Follower &follower : followers) {
        QJsonObject binding{{"event", "*"}, {"schema", "korvan_test"}, {"table", "realtime_company_items"}};
        if (!follower.filter.isEmpty())
            binding.insert("filter", follower.filter);
        follower.client = connect();
        ASSERT_EQ(follower.client->join(uniqueTopic("decided-"), changesConfig({binding}), follower.token)
                      .value("payload")["status"],
                  "ok")
            << follower.who;
    }
    // A braced list is evaluated from left to right, so the rows are written in the order the
    // followers' lists expect. The moved row is left out and so is not compared with the database
    // below.
    const QList<QByteArray> rows{insert(first.id, "first 1"), insert(first.id, "first-kept"),
                                 insert(second.id, "second 1")};
    // Written as first's and moved to second in the same transaction: when the insert is checked the stored row is
    // second's, so the insert, which shows it as first's, reaches neither company; the update reaches second's.
    m_db->run("service_role", {},
              "DO $$ DECLARE moved bigint; BEGIN "
              "INSERT INTO korvan_test.realtime_company_items (company_id, label) VALUES ('" +
                  first.id +
                  "', 'moved') RETURNING id INTO moved; "
                  "UPDATE korvan_test.realtime_company_items SET company_id = '" +
                  second.id + "' WHERE id = moved; END $$");
    // Told to every follower before the delete runs, including the one whose filter lets no delete
    // through.
    for (Follower &follower : followers)
        follower.client->expectDeleteOf(gone);
    m_db->run("service_role", {}, "DELETE FROM korvan_test.realtime_company_items WHERE id = $1", {gone});

    for (Follower &follower : followers) {
        for (const QByteArray &label : follower.hears) {
            const QJsonObject data = follower.client->next().value("payload")["data"].toObject();
            // Checked by key alone, since a delete carries no record; the id shows that it is the
            // row written before anyone joined.
            if (label == "deleted") {
                EXPECT_EQ(data.value("type"), "DELETE") << follower.who;
                EXPECT_EQ(data.value("old_record").toObject(), QJsonObject({{"id", gone.toLongLong()}}));
                continue;
            }
            EXPECT_EQ(data.value("record")["label"], QString::fromUtf8(label)) << follower.who;
            // The moved row must come as an update. As an insert it would show the row at a time
            // when it belonged to the first company.
            EXPECT_EQ(data.value("type"), label == "moved" ? "UPDATE" : "INSERT") << follower.who;
        }
        const QString heartbeat = follower.client->send("phoenix", "heartbeat");
        EXPECT_EQ(follower.client->next().value("ref"), heartbeat) << follower.who << " heard more";
        // What it heard is what the database's own rules let it read.
        if (follower.token.isEmpty() || !follower.filter.isEmpty())
            continue;
        // The claims are the middle one of a token's three parts, in base64url. Reading them from
        // the token lets the query run as the very identity the socket used.
        const QJsonObject claims =
            QJsonDocument::fromJson(QByteArray::fromBase64(follower.token.split('.')[1], QByteArray::Base64UrlEncoding))
                .object();
        for (const QByteArray &row : rows) {
            // An aggregate returns one row even when nothing matches, so a hidden row gives an
            // empty label. A query that fails gives "?", which is not empty and is in no list, so
            // it fails the check below.
            const QByteArray label =
                m_db->run("authenticated", claims,
                          "SELECT coalesce(max(label), '') FROM korvan_test.realtime_company_items WHERE id = $1",
                          {row})
                    .value_or("?");
            // A label the database returns must be among those heard. For the first company's
            // owner, "first 1" comes back and is in the list, while "second 1" comes back empty.
            EXPECT_EQ(!label.isEmpty(), follower.hears.contains(label)) << follower.who << " " << label.constData();
        }
    }
}

TEST_P(RealtimeTest, OtherPrivateTopicsOpenOnlyWhereAPatternAllows)
{
    const User user = createUser();
    struct Case
    {
        QString prefix;
        bool signedIn;
        bool allowed;
    };
    // The open prefix lets in both callers and the closed one neither, so being signed in changes
    // nothing for these names. The last two rows look like company topics, and the user is a
    // member of no company.
    const Case cases[] = {
        {"korvan-test-open-", false, true},
        {"korvan-test-open-", true, true},
        {"korvan-test-closed-", false, false},
        {"korvan-test-closed-", true, false},
        {"company-", true, false}, // not a company id
        {"company-00000000-0000-0000-0000-", true, false},
    };
    // One socket is used for all six joins, refused ones among them, each under a topic of its
    // own.
    auto client = connect();
    for (const Case &c : cases) {
        const QString topic = uniqueTopic(c.prefix);
        const QJsonObject reply = client->join(topic, kPrivate, c.signedIn ? user.token : QByteArray());
        EXPECT_EQ(reply.value("payload")["status"], c.allowed ? "ok" : "error")
            << topic.toStdString() << " " << c.signedIn;
        if (!c.allowed) {
            EXPECT_EQ(reply.value("payload")["response"]["reason"], refusal(topic)) << topic.toStdString();
        }
    }
}

// Only 2.0.0 carries raw bytes; a socket of each version listens beside a 2.0.0 sender.
class RealtimeVersionsTest : public RealtimeTest
{};
// A class of its own has its own list of values, so the test below runs once and not once for each
// version.
INSTANTIATE_TEST_SUITE_P(Sender2, RealtimeVersionsTest, ::testing::Values(kVsn2));

TEST_P(RealtimeVersionsTest, BinaryBroadcastsReachEachVersionAsItCanCarryThem)
{
    const User user = createUser();
    const QString topic = uniqueTopic("versions-");
    // The versions are given outright and not taken from the test's parameter, because both have
    // to be present in the same room.
    auto sender = connect({}, kVsn2);
    auto listener2 = connect({}, kVsn2);
    auto listener1 = connect({}, kVsn1);
    for (PhoenixClient *client : {sender.get(), listener2.get(), listener1.get()})
        ASSERT_EQ(client->join(topic, {}, user.token).value("payload")["status"], "ok");

    // The length is given because the bytes begin with a NUL, at which a C string would end. The
    // client shows them in hexadecimal: 00 01 fe is read as "0001fe".
    sender->sendBytes(topic, "blob", QByteArray("\x00\x01\xfe", 3));
    EXPECT_EQ(listener2->next(),
              QJsonObject({{"topic", topic},
                           {"event", "broadcast"},
                           {"ref", QJsonValue::Null},
                           {"payload", QJsonObject{{"type", "broadcast"}, {"event", "blob"}, {"bytes", "0001fe"}}}}));
    const QJsonObject json{{"type", "broadcast"}, {"event", "note"}, {"payload", QJsonObject{{"testo", "è arrivato"}}}};
    sender->send(topic, "broadcast", json);
    EXPECT_EQ(listener2->next().value("payload").toObject(), json);
    // Two, because the JSON broadcast also reaches a 2.0.0 socket in a binary frame and not just
    // the raw bytes.
    EXPECT_EQ(listener2->binaryFrames(), 2);
    // The 1.0.0 socket cannot be handed bytes: its first message is the JSON broadcast, as a text object.
    EXPECT_EQ(listener1->next(),
              QJsonObject({{"topic", topic}, {"event", "broadcast"}, {"ref", QJsonValue::Null}, {"payload", json}}));
    // The blob was sent first, so the note being the first message here already shows that it was
    // skipped; the count shows that the note came as text.
    EXPECT_EQ(listener1->binaryFrames(), 0);
}
