#pragma once

// A Phoenix client for the realtime stack tests, speaking either protocol version, and the direct database access
// the tests write rows with.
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

namespace korvan::gateway::testing {

// A bound on every wait, so that a missing message fails the test instead of hanging it.
constexpr int kRealtimeWaitMs = 10'000;

inline const QString kVsn1 = QStringLiteral("1.0.0");
inline const QString kVsn2 = QStringLiteral("2.0.0");

// Written here from the protocol's description rather than with the gateway's own codec, so that a fault in the
// codec cannot hide itself.
class PhoenixClient final
{
public:
    explicit PhoenixClient(QString vsn = kVsn1) : m_vsn(std::move(vsn))
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket,
                         [this](const QString &text) { keep(fromText(text.toUtf8())); });
        QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, &m_socket, [this](const QByteArray &data) {
            ++m_binaryFrames;
            keep(fromBinary(data));
        });
        QObject::connect(&m_socket, &QWebSocket::disconnected, &m_socket, [this] { m_closed = true; });
    }

    // True once connected; false when the server closed the connection instead.
    bool open(const QString &url, const QByteArray &headerKey = {})
    {
        QEventLoop loop;
        QObject::connect(&m_socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&m_socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(kRealtimeWaitMs, &loop, &QEventLoop::quit);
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
    [[nodiscard]] QString closeReason() const { return m_socket.closeReason(); }
    // Binary frames received so far: 2.0.0 delivers user broadcasts in them.
    [[nodiscard]] int binaryFrames() const { return m_binaryFrames; }

    // Sends a frame with join_ref = ref; in 2.0.0 a broadcast with a user event goes as a binary frame with a JSON
    // payload, as the official client sends it.
    QString send(const QString &topic, const QString &event, const QJsonObject &payload = {})
    {
        const QString ref = QString::number(++m_ref);
        if (m_vsn == kVsn1) {
            const QJsonObject frame{
                {"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}, {"join_ref", ref}};
            m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
        } else if (event == u"broadcast" && payload.value("event").isString()) {
            const QByteArray json = QJsonDocument(QJsonArray{payload.value("payload")}).toJson(QJsonDocument::Compact);
            sendBroadcastPush(ref, topic, payload.value("event").toString(), json.mid(1, json.size() - 2), 1);
        } else {
            const QJsonArray frame{ref, ref, topic, event, payload};
            m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
        }
        return ref;
    }

    // A 2.0.0 user broadcast whose payload is raw bytes.
    QString sendBytes(const QString &topic, const QString &userEvent, const QByteArray &bytes)
    {
        const QString ref = QString::number(++m_ref);
        sendBroadcastPush(ref, topic, userEvent, bytes, 0);
        return ref;
    }

    // The next message in arrival order, as a 1.0.0 object without join_ref; an empty object when none came in
    // time. A binary broadcast's raw payload comes as hex under "bytes".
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

    // Presence pushes follow every join that leaves presence on; only the tests of presence read them.
    void keepPresence() { m_keepPresence = true; }

private:
    void sendBroadcastPush(const QString &ref, const QString &topic, const QString &userEvent,
                           const QByteArray &payload, int encoding)
    {
        const QByteArray refBytes = ref.toUtf8();
        const QByteArray topicBytes = topic.toUtf8();
        const QByteArray eventBytes = userEvent.toUtf8();
        QByteArray frame;
        for (const qsizetype byte : {qsizetype(3), refBytes.size(), refBytes.size(), topicBytes.size(),
                                     eventBytes.size(), qsizetype(0), qsizetype(encoding)})
            frame.append(char(byte));
        m_socket.sendBinaryMessage(frame + refBytes + refBytes + topicBytes + eventBytes + payload);
    }

    static QJsonObject fromText(const QByteArray &text)
    {
        const QJsonDocument document = QJsonDocument::fromJson(text);
        if (document.isObject())
            return document.object();
        const QJsonArray fields = document.array();
        return {{"topic", fields[2]}, {"event", fields[3]}, {"payload", fields[4]}, {"ref", fields[1]}};
    }

    // A kind 4 frame: [4, len topic, len event, len metadata, encoding] topic event metadata payload.
    static QJsonObject fromBinary(const QByteArray &data)
    {
        if (data.size() < 5 || data[0] != 4)
            return {{"event", "unreadable binary frame"}};
        const qsizetype topicSize = quint8(data[1]), eventSize = quint8(data[2]), metaSize = quint8(data[3]);
        const QByteArray topic = data.mid(5, topicSize);
        const QByteArray event = data.mid(5 + topicSize, eventSize);
        const QByteArray payload = data.mid(5 + topicSize + eventSize + metaSize);
        QJsonObject inner{{"type", "broadcast"}, {"event", QString::fromUtf8(event)}};
        if (data[4] == 1)
            inner.insert("payload", QJsonDocument::fromJson('[' + payload + ']').array().first());
        else
            inner.insert("bytes", QString::fromLatin1(payload.toHex()));
        return {
            {"topic", QString::fromUtf8(topic)}, {"event", "broadcast"}, {"payload", inner}, {"ref", QJsonValue::Null}};
    }

    void keep(const QJsonObject &message)
    {
        if (!isForeignDelete(message) && (m_keepPresence || !message.value("event").toString().startsWith("presence_")))
            m_received.push_back(message);
    }

    void waitFor(const std::function<bool()> &done)
    {
        if (done())
            return;
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto check = [&loop, done] {
            if (done())
                loop.quit();
        };
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &loop, check, Qt::QueuedConnection);
        QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, &loop, check, Qt::QueuedConnection);
        QObject::connect(&m_socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        deadline.start(kRealtimeWaitMs);
        loop.exec();
    }

    [[nodiscard]] bool isForeignDelete(const QJsonObject &message) const
    {
        const QJsonObject data = message.value("payload")["data"].toObject();
        return message.value("event") == "postgres_changes" && data.value("type") == "DELETE" &&
               !m_ownRows.contains(data.value("old_record")["id"].toInteger());
    }

    QString m_vsn;
    QWebSocket m_socket;
    std::deque<QJsonObject> m_received;
    QSet<qint64> m_ownRows;
    QJsonObject m_lastSystem;
    bool m_closed = false;
    bool m_keepPresence = false;
    int m_ref = 0;
    int m_binaryFrames = 0;
};

class Database final
{
public:
    explicit Database(const StackFacts &env)
    {
        const QByteArray conninfo =
            "host=127.0.0.1 dbname=korvan user=authenticator port=" + QByteArray::number(env.pgPort) +
            " password=" + env.dbPassword;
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

    struct Finish
    {
        void operator()(PGconn *conn) const { PQfinish(conn); }
    };
    std::unique_ptr<PGconn, Finish> m_conn;
};

// A company owned by one signed-in user with a second one on its staff, written as the service role so that
// the access rules of the company tables are not what a test depends on.
struct Company
{
    QByteArray id;
    TestUser owner;
    TestUser staff;
};

inline Company createCompany(Database &db, const StackClient &stack)
{
    Company company{{}, stack.createUser("rt-owner"), stack.createUser("rt-staff")};
    company.id =
        db.run("service_role", {}, "INSERT INTO public.companies (user_id, name) VALUES ($1, 'Realtime') RETURNING id",
               {company.owner.id.toUtf8()})
            .value_or(QByteArray());
    db.run("service_role", {},
           "INSERT INTO public.staff_members (company_id, user_id, name) VALUES ($1, $2, 'Staff') RETURNING id",
           {company.id, company.staff.id.toUtf8()});
    return company;
}

struct User
{
    QString id;
    QByteArray token;
    QJsonObject claims;
};

// Every test runs once per protocol version; the parameter is the `vsn` the sockets ask for.
inline std::string versionName(const ::testing::TestParamInfo<QString> &version)
{
    return "vsn" + version.param.left(1).toStdString();
}

class RealtimeTest : public ::testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        KORVAN_USE_STACK(stack);
        m_env = stack;
        m_db = std::make_unique<Database>(*m_env);
        ASSERT_TRUE(m_db->ok());
    }

    // The socket of the shared stack's gateway, or of the one at gatewayUrl.
    [[nodiscard]] QString socketUrl(const QByteArray &key, const QString &vsn = {},
                                    const QString &gatewayUrl = {}) const
    {
        QString url = gatewayUrl.isEmpty() ? m_env->url : gatewayUrl;
        url.replace(QStringLiteral("http://"), QStringLiteral("ws://"));
        return url + QStringLiteral("/realtime/v1/websocket?vsn=%1&apikey=").arg(vsn.isEmpty() ? GetParam() : vsn) +
               QString::fromUtf8(key);
    }

    [[nodiscard]] QByteArray token(const QJsonObject &claims) const { return signJwt(claims, m_env->jwtSecret); }

    // The fixture's rows belong to a user id and nothing checks the id against auth.users.
    [[nodiscard]] User createUser() const
    {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject claims{
            {"sub", id}, {"role", "authenticated"}, {"exp", double(QDateTime::currentSecsSinceEpoch() + 3600)}};
        return {id, token(claims), claims};
    }

    std::unique_ptr<PhoenixClient> connect(const QByteArray &key = {}, const QString &vsn = {})
    {
        auto client = std::make_unique<PhoenixClient>(vsn.isEmpty() ? GetParam() : vsn);
        EXPECT_TRUE(client->open(socketUrl(key.isEmpty() ? m_env->publishableKey : key, vsn)));
        return client;
    }

    // Inserts an item as the user and returns its id.
    QByteArray insertItem(const User &user, const QByteArray &label, const std::optional<QByteArray> &amount,
                          const std::optional<QByteArray> &tag)
    {
        return m_db
            ->run("authenticated", user.claims,
                  "INSERT INTO korvan_test.realtime_items (label, amount, tag) VALUES ($1, $2::int, $3) RETURNING id",
                  {label, amount, tag})
            .value_or(QByteArray());
    }

    std::optional<StackFacts> m_env;
    std::unique_ptr<Database> m_db;
};

inline QJsonObject itemsBinding(const QString &event, const QString &filter = {})
{
    QJsonObject binding{{"event", event}, {"schema", "korvan_test"}, {"table", "realtime_items"}};
    if (!filter.isEmpty())
        binding.insert("filter", filter);
    return binding;
}

inline QJsonObject changesConfig(const QJsonArray &bindings)
{
    return {{"broadcast", QJsonObject{{"ack", false}, {"self", false}}},
            {"presence", QJsonObject{{"key", ""}, {"enabled", false}}},
            {"postgres_changes", bindings},
            {"private", false}};
}

inline QString uniqueTopic(const QString &prefix)
{
    return QStringLiteral("realtime:") + prefix + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

inline QList<int> idsOf(const QJsonObject &message)
{
    QList<int> ids;
    for (const QJsonValue &id : message.value("payload")["ids"].toArray())
        ids.append(id.toInt());
    return ids;
}

} // namespace korvan::gateway::testing
