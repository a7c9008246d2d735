// Query strings built to make the database work as hard as possible: each is refused before any SQL is built,
// and a burst of them leaves the gateway free to answer everyone else.
#include "stack_client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace korvan::gateway::testing;

namespace {

QString hugeOr()
{
    QStringList leaves;
    leaves.reserve(65536);
    for (int i = 0; i < 65536; ++i)
        leaves.append(QStringLiteral("id.eq.%1").arg(i));
    return QStringLiteral("or=(%1)").arg(leaves.join(u','));
}

QString longJsonPath()
{
    return QStringLiteral("select=name") + QStringLiteral("->k").repeated(20000);
}

// One request written straight to a socket, so that many can be in flight at once.
class RawRequest
{
public:
    RawRequest(const StackEnv &env, const QString &pathAndQuery)
    {
        const QUrl base(env.url);
        m_socket.connectToHost(base.host(), quint16(base.port()));
        m_socket.write("GET " + QUrl::toPercentEncoding(pathAndQuery, "/?=&,()-.*_") + " HTTP/1.1\r\nHost: " + base.authority().toUtf8()
                       + "\r\napikey: " + env.anonKey + "\r\nConnection: close\r\n\r\n");
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] { m_answer += m_socket.readAll(); });
    }

    // The status of the answer, 0 when none came within the time.
    int status(int waitMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_answer.contains("\r\n\r\n") && waited.elapsed() < waitMs) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const QList<QByteArray> statusLine = m_answer.left(m_answer.indexOf("\r\n")).split(' ');
        return statusLine.size() >= 2 ? statusLine.at(1).toInt() : 0;
    }

    [[nodiscard]] const QByteArray &answer() const { return m_answer; }

private:
    QTcpSocket m_socket;
    QByteArray m_answer;
};

} // namespace

TEST(RequestLimits, HugeQueriesAreRefusedWithACatalogueError)
{
    KORVAN_REQUIRE_STACK(env);
    const StackClient client(env);
    for (const QString &query : {hugeOr(), longJsonPath()}) {
        const Reply reply = client.rest("GET", QStringLiteral("stores?") + query);
        EXPECT_EQ(reply.status, 400) << reply.body.left(300).constData();
        const QJsonObject body = reply.object();
        EXPECT_EQ(body.value("code"), "PGRST100");
        for (const char *field : {"message", "details", "hint"})
            EXPECT_TRUE(body.contains(field)) << field;
    }
}

TEST(RequestLimits, HealthAnswersAtOnceAfterEightHugeQueriesInParallel)
{
    KORVAN_REQUIRE_STACK(env);
    std::vector<std::unique_ptr<RawRequest>> burst;
    for (int i = 0; i < 8; ++i) {
        const QString query = i % 2 == 0 ? hugeOr() : longJsonPath();
        burst.push_back(std::make_unique<RawRequest>(env, QStringLiteral("/rest/v1/stores?") + query));
    }
    // Asked while the burst is being answered. The bound is generous for a shared machine: a gateway stuck
    // behind the burst would need minutes.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(send("GET", env.url + QStringLiteral("/health")).status, 200);
    EXPECT_LT(timer.elapsed(), 2000);
    for (const auto &request : burst)
        EXPECT_EQ(request->status(30000), 400) << request->answer().left(300).constData();
    const Reply signIn = send("POST", env.url + QStringLiteral("/auth/v1/token?grant_type=password"),
                              {{"apikey", env.anonKey}, {"Content-Type", "application/json"}},
                              QByteArray(R"({"email":"nobody@example.test","password":"wrong-password"})"));
    EXPECT_EQ(signIn.status, 400);
}
