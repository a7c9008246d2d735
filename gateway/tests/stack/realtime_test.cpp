// The realtime websocket against the running stack: Phoenix frames in and out, row changes written straight into
// the database under each user's own identity, broadcasts between sockets.
#include "common/gateway_config.h"
#include "common/jwt.h"
#include "stack_client.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

using namespace korvan::gateway;
using namespace korvan::gateway::testing;

namespace {

// A bound on every wait, so that a missing message fails the test instead of hanging it.
constexpr int kWaitMs = 10'000;

QJsonObject frame(const QString &topic, const QString &event, const QJsonObject &payload, const QString &ref)
{
    return {{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}, {"join_ref", ref}};
}

class PhoenixClient final
{
public:
    PhoenixClient()
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString &text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (!isForeignDelete(message))
                m_received.push_back(message);
        });
        QObject::connect(&m_socket, &QWebSocket::disconnected, &m_socket, [this] { m_closed = true; });
    }

    // True once connected; false when the server closed the connection instead.
    bool open(const QString &url, const QByteArray &headerKey = {})
    {
        QEventLoop loop;
        QObject::connect(&m_socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&m_socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        QNetworkRequest request{QUrl(url)};
        if (!headerKey.isEmpty())
            request.setRawHeader("x-api-key", headerKey);
        m_socket.open(request);
        loop.exec();
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }

    bool waitClosed()
    {
        waitFor([this] { return m_closed; });
        return m_closed;
    }
    [[nodiscard]] int closeCode() const { return m_socket.closeCode(); }

    QString send(const QString &topic, const QString &event, const QJsonObject &payload = {})
    {
        const QString ref = QString::number(++m_ref);
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame(topic, event, payload, ref)).toJson(QJsonDocument::Compact)));
        return ref;
    }

    // The next message in arrival order; an empty object when none came in time.
    QJsonObject next()
    {
        waitFor([this] { return !m_received.empty(); });
        if (m_received.empty())
            return {};
        QJsonObject message = m_received.front();
        m_received.pop_front();
        return message;
    }

    // The next reply to the given ref, skipping the pushes before it.
    QJsonObject replyTo(const QString &ref)
    {
        for (QJsonObject message = next(); !message.isEmpty(); message = next()) {
            if (message.value("event") == "phx_reply" && message.value("ref") == ref)
                return message;
        }
        return {};
    }

    // Joins and returns the reply; the system push that follows a postgres_changes join is consumed.
    QJsonObject join(const QString &topic, const QJsonObject &config, const QByteArray &token = {})
    {
        QJsonObject payload{{"config", config}};
        if (!token.isEmpty())
            payload.insert("access_token", QString::fromUtf8(token));
        const QJsonObject reply = replyTo(send(topic, "phx_join", payload));
        if (reply.value("payload")["status"] == "ok" && !config.value("postgres_changes").toArray().isEmpty())
            m_lastSystem = next();
        return reply;
    }
    [[nodiscard]] const QJsonObject &lastSystem() const { return m_lastSystem; }

    // Deletes reach every subscriber of the table unchecked, those of tests running beside this one too;
    // a client only keeps the deletes of the rows it was told about.
    void expectDeleteOf(const QByteArray &id) { m_ownRows.insert(id.toLongLong()); }

private:
    void waitFor(const std::function<bool()> &done)
    {
        if (done())
            return;
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &loop, [&loop, done] {
            if (done())
                loop.quit();
        }, Qt::QueuedConnection);
        QObject::connect(&m_socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        deadline.start(kWaitMs);
        loop.exec();
    }

    QWebSocket m_socket;
    [[nodiscard]] bool isForeignDelete(const QJsonObject &message) const
    {
        const QJsonObject data = message.value("payload")["data"].toObject();
        return message.value("event") == "postgres_changes" && data.value("type") == "DELETE"
               && !m_ownRows.contains(data.value("old_record")["id"].toInteger());
    }

    std::deque<QJsonObject> m_received;
    QSet<qint64> m_ownRows;
    QJsonObject m_lastSystem;
    bool m_closed = false;
    int m_ref = 0;
};

// Direct database access as the gateway's login role, each statement in a transaction under a chosen identity.
class Database final
{
public:
    explicit Database(const StackEnv &env)
    {
        const QHash<QString, QString> secrets = readEnvFile(env.dir + QStringLiteral("/secrets.env"));
        const QByteArray conninfo = "host=127.0.0.1 dbname=korvan user=authenticator port=" + QByteArray::number(env.pgPort)
                                    + " password=" + secrets.value("KORVAN_DB_PASSWORD").toUtf8();
        m_conn.reset(PQconnectdb(conninfo.constData()));
    }

    [[nodiscard]] bool ok() const { return PQstatus(m_conn.get()) == CONNECTION_OK; }

    // Runs one statement as the role with the claims; returns the first value of the first row.
    std::optional<QByteArray> run(const QByteArray &role, const QJsonObject &claims, const QByteArray &sql,
                                  const QList<std::optional<QByteArray>> &params = {})
    {
        exec("BEGIN", {});
        exec("SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
             {role, QJsonDocument(claims).toJson(QJsonDocument::Compact)});
        const std::optional<QByteArray> value = exec(sql, params);
        exec(value ? "COMMIT" : "ROLLBACK", {});
        return value;
    }

private:
    std::optional<QByteArray> exec(const QByteArray &sql, const QList<std::optional<QByteArray>> &params)
    {
        std::vector<const char *> values;
        for (const std::optional<QByteArray> &param : params)
            values.push_back(param ? param->constData() : nullptr);
        PGresult *result = PQexecParams(m_conn.get(), sql.constData(), int(values.size()), nullptr, values.data(),
                                        nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        std::optional<QByteArray> value;
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            value = PQntuples(result) > 0 ? QByteArray(PQgetvalue(result, 0, 0)) : QByteArray();
        else
            ADD_FAILURE() << sql.constData() << ": " << PQresultErrorMessage(result);
        PQclear(result);
        return value;
    }

    struct Finish {
        void operator()(PGconn *conn) const { PQfinish(conn); }
    };
    std::unique_ptr<PGconn, Finish> m_conn;
};

struct User {
    QString id;
    QByteArray token;
    QJsonObject claims;
};

class RealtimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env = StackEnv::load();
        if (!m_env)
            GTEST_SKIP() << "local stack not running (scripts/stack.sh start)";
        m_db = std::make_unique<Database>(*m_env);
        ASSERT_TRUE(m_db->ok());
    }

    [[nodiscard]] QString socketUrl(const QByteArray &key) const
    {
        QString url = m_env->url;
        url.replace(QStringLiteral("http://"), QStringLiteral("ws://"));
        return url + QStringLiteral("/realtime/v1/websocket?vsn=1.0.0&apikey=") + QString::fromUtf8(key);
    }

    [[nodiscard]] QByteArray token(const QJsonObject &claims) const { return signJwt(claims, m_env->jwtSecret); }

    // The fixture's rows belong to a user id and nothing checks the id against auth.users.
    [[nodiscard]] User createUser() const
    {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject claims{{"sub", id}, {"role", "authenticated"},
                                 {"exp", double(QDateTime::currentSecsSinceEpoch() + 3600)}};
        return {id, token(claims), claims};
    }

    std::unique_ptr<PhoenixClient> connect(const QByteArray &key = {})
    {
        auto client = std::make_unique<PhoenixClient>();
        EXPECT_TRUE(client->open(socketUrl(key.isEmpty() ? m_env->anonKey : key)));
        return client;
    }

    // Inserts an item as the user and returns its id.
    QByteArray insertItem(const User &user, const QByteArray &label, const std::optional<QByteArray> &amount,
                          const std::optional<QByteArray> &tag)
    {
        return m_db->run("authenticated", user.claims,
                         "INSERT INTO korvan_test.realtime_items (label, amount, tag) VALUES ($1, $2::int, $3) RETURNING id",
                         {label, amount, tag})
            .value_or(QByteArray());
    }

    std::optional<StackEnv> m_env;
    std::unique_ptr<Database> m_db;
};

QJsonObject itemsBinding(const QString &event, const QString &filter = {})
{
    QJsonObject binding{{"event", event}, {"schema", "korvan_test"}, {"table", "realtime_items"}};
    if (!filter.isEmpty())
        binding.insert("filter", filter);
    return binding;
}

QJsonObject changesConfig(const QJsonArray &bindings)
{
    return {{"broadcast", QJsonObject{{"ack", false}, {"self", false}}},
            {"presence", QJsonObject{{"key", ""}, {"enabled", false}}},
            {"postgres_changes", bindings},
            {"private", false}};
}

QString uniqueTopic(const QString &prefix)
{
    return QStringLiteral("realtime:") + prefix + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

QList<int> idsOf(const QJsonObject &message)
{
    QList<int> ids;
    for (const QJsonValue &id : message.value("payload")["ids"].toArray())
        ids.append(id.toInt());
    return ids;
}

} // namespace

TEST_F(RealtimeTest, SocketNeedsTheRealtimePathAndAProjectKey)
{
    const QByteArray forged = signJwt(QJsonObject{{"role", "anon"}, {"exp", 4102444800.0}}, "not the project secret");
    for (const QString &url : {socketUrl("nonsense"), socketUrl(forged),
                               QString(socketUrl(m_env->anonKey)).replace("/realtime/v1/", "/elsewhere/")}) {
        PhoenixClient client;
        client.open(url);
        EXPECT_TRUE(client.waitClosed()) << url.toStdString();
        EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated) << url.toStdString();
    }
    // The key may come as a header instead.
    PhoenixClient client;
    QString withoutKey = socketUrl({});
    ASSERT_TRUE(client.open(withoutKey.remove("&apikey="), m_env->anonKey));
    EXPECT_EQ(client.replyTo(client.send("phoenix", "heartbeat")).value("payload")["status"], "ok");
}

TEST_F(RealtimeTest, HeartbeatIsAnsweredAndUnjoinedTopicsAreRefused)
{
    auto client = connect();
    const QString heartbeat = client->send("phoenix", "heartbeat");
    EXPECT_EQ(client->next(), QJsonObject({{"topic", "phoenix"}, {"event", "phx_reply"}, {"ref", heartbeat},
                                           {"payload", QJsonObject{{"status", "ok"}, {"response", QJsonObject()}}}}));
    const QString stray = client->send("realtime:nobody-joined", "broadcast", {{"type", "broadcast"}, {"event", "x"}});
    const QJsonObject reply = client->next();
    EXPECT_EQ(reply.value("ref"), stray);
    EXPECT_EQ(reply.value("payload")["status"], "error");
    EXPECT_EQ(reply.value("payload")["response"]["reason"], "unmatched topic");
}

TEST_F(RealtimeTest, JoinEchoesEveryBindingInOrderWithAnIdThenConfirmsTheSubscription)
{
    const User user = createUser();
    auto client = connect();
    const QJsonArray bindings{itemsBinding("INSERT", "amount=eq.5"), itemsBinding("*"),
                              QJsonObject{{"event", "DELETE"}, {"schema", "korvan_test"}}};
    const QString topic = uniqueTopic("join-");
    const QJsonObject reply = client->join(topic, changesConfig(bindings), user.token);
    ASSERT_EQ(reply.value("payload")["status"], "ok") << QJsonDocument(reply).toJson().constData();
    const QJsonArray echoed = reply.value("payload")["response"]["postgres_changes"].toArray();
    ASSERT_EQ(echoed.size(), bindings.size());
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        QJsonObject withoutId = echoed[i].toObject();
        EXPECT_TRUE(withoutId.take("id").isDouble());
        EXPECT_EQ(withoutId, bindings[i].toObject());
    }
    EXPECT_NE(echoed[0]["id"], echoed[1]["id"]);
    EXPECT_EQ(client->lastSystem().value("event"), "system");
    EXPECT_EQ(client->lastSystem().value("payload").toObject(),
              QJsonObject({{"extension", "postgres_changes"}, {"status", "ok"},
                           {"message", "Subscribed to PostgreSQL"}, {"channel", topic.mid(9)}}));

    // A binding that can never deliver still joins; the system message says why.
    struct Case {
        QJsonObject binding;
        QString message;
    };
    const Case cases[] = {
        {itemsBinding("*", "amount=eq.many"), "Error parsing `filter` params"},
        {itemsBinding("*", "missing_column=eq.1"), "Error parsing `filter` params"},
        {itemsBinding("*", "amount=like.5"), "Error parsing `filter` params"},
        {QJsonObject{{"event", "*"}, {"schema", "korvan_test"}, {"table", "missing_table"}}, "Unable to subscribe to changes"},
    };
    for (const Case &c : cases) {
        const QJsonObject joined = client->join(uniqueTopic("join-"), changesConfig({c.binding}), user.token);
        EXPECT_EQ(joined.value("payload")["status"], "ok");
        EXPECT_EQ(client->lastSystem().value("payload")["status"], "error");
        EXPECT_TRUE(client->lastSystem().value("payload")["message"].toString().startsWith(c.message))
            << client->lastSystem().value("payload")["message"].toString().toStdString();
    }
}

TEST_F(RealtimeTest, ChangesArriveWithTheirShapeRoutedByBindingIds)
{
    const User user = createUser();
    auto client = connect();
    const QString topic = uniqueTopic("shape-");
    const QJsonObject reply = client->join(
        topic, changesConfig({itemsBinding("INSERT"), itemsBinding("UPDATE"), itemsBinding("DELETE")}), user.token);
    const QJsonArray echoed = reply.value("payload")["response"]["postgres_changes"].toArray();
    ASSERT_EQ(echoed.size(), 3);

    const QByteArray id = insertItem(user, "first", "7", std::nullopt);
    client->expectDeleteOf(id);
    const QJsonObject inserted = client->next();
    EXPECT_EQ(inserted.value("topic"), topic);
    EXPECT_EQ(inserted.value("event"), "postgres_changes");
    EXPECT_TRUE(inserted.value("ref").isNull());
    EXPECT_EQ(idsOf(inserted), QList<int>{echoed[0]["id"].toInt()});
    const QJsonObject data = inserted.value("payload")["data"].toObject();
    EXPECT_EQ(data.value("schema"), "korvan_test");
    EXPECT_EQ(data.value("table"), "realtime_items");
    EXPECT_EQ(data.value("type"), "INSERT");
    EXPECT_TRUE(data.value("errors").isNull());
    EXPECT_TRUE(QDateTime::fromString(data.value("commit_timestamp").toString(), Qt::ISODateWithMs).isValid());
    EXPECT_EQ(data.value("columns").toArray().first(), QJsonObject({{"name", "id"}, {"type", "int8"}}));
    EXPECT_EQ(data.value("record").toObject(),
              QJsonObject({{"id", id.toLongLong()}, {"owner_id", user.id}, {"label", "first"}, {"amount", 7}, {"tag", QJsonValue::Null}}));
    EXPECT_FALSE(data.contains("old_record"));

    m_db->run("authenticated", user.claims, "UPDATE korvan_test.realtime_items SET amount = 8 WHERE id = $1", {id});
    const QJsonObject updated = client->next();
    EXPECT_EQ(idsOf(updated), QList<int>{echoed[1]["id"].toInt()});
    EXPECT_EQ(updated.value("payload")["data"]["record"]["amount"], 8);
    EXPECT_EQ(updated.value("payload")["data"]["old_record"].toObject(), QJsonObject({{"id", id.toLongLong()}}));

    m_db->run("authenticated", user.claims, "DELETE FROM korvan_test.realtime_items WHERE id = $1", {id});
    const QJsonObject deleted = client->next();
    EXPECT_EQ(idsOf(deleted), QList<int>{echoed[2]["id"].toInt()});
    EXPECT_EQ(deleted.value("payload")["data"]["type"], "DELETE");
    EXPECT_EQ(deleted.value("payload")["data"]["old_record"].toObject(), QJsonObject({{"id", id.toLongLong()}}));
    EXPECT_FALSE(deleted.value("payload")["data"].toObject().contains("record"));

    // A row too large for one notification is read back whole.
    const QByteArray longLabel(9000, 'x');
    insertItem(user, longLabel, std::nullopt, std::nullopt);
    EXPECT_EQ(client->next().value("payload")["data"]["record"]["label"].toString().size(), longLabel.size());
}

TEST_F(RealtimeTest, FiltersSelectTheBindingsAChangeMatches)
{
    const User user = createUser();
    auto client = connect();
    const QJsonObject reply = client->join(uniqueTopic("filters-"),
                                           changesConfig({itemsBinding("*", "amount=eq.5"), itemsBinding("*", "tag=in.(red,\"dark blue\")"),
                                                          itemsBinding("*", "amount=gte.10"), itemsBinding("*", "tag=neq.red")}),
                                           user.token);
    const QJsonArray echoed = reply.value("payload")["response"]["postgres_changes"].toArray();
    ASSERT_EQ(echoed.size(), 4);
    const auto id = [echoed](int binding) { return echoed[binding]["id"].toInt(); };
    struct Case {
        std::optional<QByteArray> amount;
        std::optional<QByteArray> tag;
        QList<int> bindings;
    };
    const Case cases[] = {
        {"5", "red", {0, 1}},
        {"12", "dark blue", {1, 2, 3}},
        {std::nullopt, "green", {3}},      // NULL amount matches neither eq nor gte
        {"5", std::nullopt, {0}},          // NULL tag matches neither in nor neq
    };
    for (const Case &c : cases) {
        insertItem(user, "filtered", c.amount, c.tag);
        QList<int> expected;
        for (const int binding : c.bindings)
            expected.append(id(binding));
        EXPECT_EQ(idsOf(client->next()), expected) << c.amount.value_or("NULL").constData() << " " << c.tag.value_or("NULL").constData();
    }
    // A change no binding matches sends nothing: the next message is the one after it.
    insertItem(user, "unmatched", "1", std::nullopt);
    insertItem(user, "matched", "5", "green");
    EXPECT_EQ(client->next().value("payload")["data"]["record"]["label"], "matched");
}

TEST_F(RealtimeTest, ASubscriberNeverReceivesRowsItsPoliciesHide)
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
    m_db->run("authenticated", owner.claims, "UPDATE korvan_test.realtime_items SET label = 'still private' WHERE id = $1", {id});
    EXPECT_EQ(ownerClient->next().value("payload")["data"]["type"], "INSERT");
    EXPECT_EQ(ownerClient->next().value("payload")["data"]["type"], "UPDATE");

    insertItem(stranger, "mine", "2", std::nullopt);
    const QJsonObject first = strangerClient->next();
    EXPECT_EQ(first.value("payload")["data"]["record"]["label"], "mine");
    EXPECT_EQ(first.value("payload")["data"]["record"]["owner_id"], stranger.id);

    // Deletes are announced to every subscriber, with the key alone.
    m_db->run("authenticated", owner.claims, "DELETE FROM korvan_test.realtime_items WHERE id = $1", {id});
    const QJsonObject deleted = anonClient->next();
    EXPECT_EQ(deleted.value("payload")["data"]["type"], "DELETE");
    EXPECT_EQ(deleted.value("payload")["data"]["old_record"].toObject(), QJsonObject({{"id", id.toLongLong()}}));
}

TEST_F(RealtimeTest, BroadcastReachesTheOtherSocketsAndTheSenderOnlyWhenAsked)
{
    const User alice = createUser();
    const User bob = createUser();
    const QString topic = uniqueTopic("room-");
    auto sender = connect();
    auto receiver = connect();
    sender->join(topic, {{"broadcast", QJsonObject{{"ack", true}, {"self", false}}}}, alice.token);
    receiver->join(topic, {{"broadcast", QJsonObject{{"ack", false}, {"self", true}}}}, bob.token);

    const QJsonObject message{{"type", "broadcast"}, {"event", "submit"}, {"payload", QJsonObject{{"status", "ok"}}}};
    const QString ref = sender->send(topic, "broadcast", message);
    EXPECT_EQ(sender->next(), QJsonObject({{"topic", topic}, {"event", "phx_reply"}, {"ref", ref},
                                           {"payload", QJsonObject{{"status", "ok"}, {"response", QJsonObject()}}}}));
    EXPECT_EQ(receiver->next(), QJsonObject({{"topic", topic}, {"event", "broadcast"}, {"ref", QJsonValue::Null}, {"payload", message}}));

    // With self the sender hears its own message; without ack it gets no reply.
    receiver->send(topic, "broadcast", message);
    EXPECT_EQ(receiver->next().value("event"), "broadcast");
    EXPECT_EQ(sender->next().value("event"), "broadcast");
}

TEST_F(RealtimeTest, AnonymousBroadcastIsLimitedToOpenTopics)
{
    const User user = createUser();
    for (const QString &prefix : {QStringLiteral("korvan-test-closed-"), QStringLiteral("korvan-test-open-")}) {
        const bool open = prefix.contains("open");
        const QString topic = uniqueTopic(prefix);
        auto anon = connect();
        auto listener = connect();
        anon->join(topic, {{"broadcast", QJsonObject{{"ack", true}}}});
        listener->join(topic, {}, user.token);
        const QJsonObject reply = anon->replyTo(anon->send(topic, "broadcast", {{"type", "broadcast"}, {"event", "anon"}}));
        EXPECT_EQ(reply.value("payload")["status"], open ? "ok" : "error") << topic.toStdString();
        // The listener's next message tells whether the anonymous one came through before it.
        auto signedIn = connect();
        signedIn->join(topic, {}, user.token);
        signedIn->send(topic, "broadcast", {{"type", "broadcast"}, {"event", "signed-in"}});
        EXPECT_EQ(listener->next().value("payload")["event"], open ? "anon" : "signed-in") << topic.toStdString();
    }
    auto anon = connect();
    const QJsonObject privateJoin = anon->join(uniqueTopic("korvan-test-closed-"), {{"private", true}});
    EXPECT_EQ(privateJoin.value("payload")["status"], "error");
}

TEST_F(RealtimeTest, JoinRefusesForgedExpiredAndIncompleteTokens)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    struct Case {
        QByteArray token;
        QString reason;
    };
    const Case cases[] = {
        {signJwt(QJsonObject{{"role", "authenticated"}, {"exp", double(now + 3600)}}, "someone else's secret"), "Invalid JWT"},
        {token(QJsonObject{{"role", "authenticated"}, {"exp", double(now - 3600)}}), "Token has expired"},
        {token(QJsonObject{{"role", "authenticated"}}), "Fields `role` and `exp` are required in JWT"},
        {token(QJsonObject{{"exp", double(now + 3600)}}), "Fields `role` and `exp` are required in JWT"},
        // A session that was signed out (or never existed) no longer lends its token any rights.
        {token(QJsonObject{{"sub", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"role", "authenticated"},
                           {"session_id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"exp", double(now + 3600)}}),
         "Session from session_id claim in JWT does not exist"},
    };
    auto client = connect();
    for (const Case &c : cases) {
        const QJsonObject reply = client->join(uniqueTopic("token-"), changesConfig({itemsBinding("*")}), c.token);
        EXPECT_EQ(reply.value("payload")["status"], "error") << c.reason.toStdString();
        EXPECT_TRUE(reply.value("payload")["response"]["reason"].toString().startsWith(c.reason))
            << reply.value("payload")["response"]["reason"].toString().toStdString();
    }
}

TEST_F(RealtimeTest, AccessTokenUpdatesTheChannelsIdentityAndAnExpiredOneClosesIt)
{
    const User user = createUser();
    auto client = connect();
    const QString topic = uniqueTopic("refresh-");
    client->join(topic, changesConfig({itemsBinding("INSERT")}));

    // Frames are handled in order: once the heartbeat is answered, the new token is in force.
    client->send(topic, "access_token", {{"access_token", QString::fromUtf8(user.token)}});
    client->replyTo(client->send("phoenix", "heartbeat"));
    insertItem(user, "after sign-in", "1", std::nullopt);
    EXPECT_EQ(client->next().value("payload")["data"]["record"]["label"], "after sign-in");

    const QByteArray expired = token(QJsonObject{{"sub", user.id}, {"role", "authenticated"},
                                                 {"exp", double(QDateTime::currentSecsSinceEpoch() - 3600)}});
    client->send(topic, "access_token", {{"access_token", QString::fromUtf8(expired)}});
    const QJsonObject system = client->next();
    EXPECT_EQ(system.value("event"), "system");
    EXPECT_EQ(system.value("payload")["status"], "error");
    EXPECT_EQ(client->next().value("event"), "phx_close");
    const QString ref = client->send(topic, "broadcast", {{"type", "broadcast"}, {"event", "late"}});
    EXPECT_EQ(client->replyTo(ref).value("payload")["response"]["reason"], "unmatched topic");
}

TEST_F(RealtimeTest, LeaveRepliesThenClosesTheChannel)
{
    auto client = connect();
    const QString topic = uniqueTopic("leave-");
    const QJsonObject joined = client->join(topic, {});
    ASSERT_EQ(joined.value("payload")["status"], "ok");
    const QString ref = client->send(topic, "phx_leave");
    EXPECT_EQ(client->next().value("ref"), ref);
    const QJsonObject closed = client->next();
    EXPECT_EQ(closed.value("event"), "phx_close");
    EXPECT_EQ(closed.value("ref"), joined.value("ref"));
}
