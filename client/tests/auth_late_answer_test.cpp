/*
 * Checks that an auth answer arriving late does not undo what a newer sign-in or sign-out has done
 * to the client's session. A loopback server answers ordinary requests from a scripted queue and
 * parks the ones whose request line holds a marker. Each test signs in, waits until one request is
 * parked, changes the session, releases the parked request and then looks at what the client
 * holds. The server has no thread of its own, so it moves only while the test's event loop runs.
 */
#include "supabase/client.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "run_task.h"

#include <gtest/gtest.h>

using namespace supabase;
using korvan::testing::runTask;
using korvan::testing::waitUntil;

namespace {

// The name goes into both tokens, the user id and the email, so one assertion tells which answer
// the client took: "second" gives the refresh token "refresh-second".
QByteArray sessionBody(const QString &name, int expiresIn)
{
    const QJsonObject session{{"access_token", "access-" + name},
                              {"refresh_token", "refresh-" + name},
                              {"token_type", "bearer"},
                              {"expires_in", expiresIn},
                              {"user", QJsonObject{{"id", name}, {"email", name + "@example.com"}}}};
    return QJsonDocument(session).toJson(QJsonDocument::Compact);
}

void reply(QTcpSocket *socket, const QByteArray &body)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Qt closes the connection only after the bytes still waiting have been written, so the answer
    // is not cut short.
    socket->disconnectFromHost();
}

// The auth service on loopback: requests whose request line holds the marker (refreshes unless told otherwise)
// wait until the test releases them; every other one is answered at once with the next scripted body.
class ScriptedAuthServer final : public QObject
{
public:
    // Answers are taken in the order the unheld requests arrive, so a test must list them in that
    // order.
    explicit ScriptedAuthServer(QList<QByteArray> answers, QByteArray heldMarker = "grant_type=refresh_token")
        : m_answers(std::move(answers)), m_heldMarker(std::move(heldMarker))
    {
        // Without a port argument the system picks a free one, which url() reads back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        });
    }

    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    [[nodiscard]] qsizetype heldRequests() const { return m_held.size(); }

    void releaseHeld(const QByteArray &body)
    {
        // The list is emptied before the first reply, so heldRequests() drops to 0 and a later
        // request is counted afresh. A socket destroyed in the meantime reads as null and is
        // skipped.
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {}))
            if (socket)
                reply(socket, body);
    }

private:
    void read(QTcpSocket *socket)
    {
        // A request head may arrive in pieces, so bytes gather per socket until the blank line
        // that ends the head.
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QByteArray requestLine = request.left(request.indexOf("\r\n"));
        // A held request takes no scripted answer, which keeps the queue in step with the others.
        if (requestLine.contains(m_heldMarker))
            m_held.append(socket);
        else if (!m_answers.isEmpty())
            reply(socket, m_answers.takeFirst());
    }

    QTcpServer m_server;
    QList<QByteArray> m_answers;
    QByteArray m_heldMarker;
    QHash<QTcpSocket *, QByteArray> m_requests;
    QList<QPointer<QTcpSocket>> m_held;
};

TEST(AuthLateAnswers, ALateRefreshDoesNotReplaceASessionAdoptedMeanwhile)
{
    // The first session is inside the refresh margin, so its refresh starts at once and is held.
    const QByteArray secondUser = QJsonDocument(QJsonObject{{"id", "second"}}).toJson(QJsonDocument::Compact);
    // In order, these answer the first sign-in, the second sign-in and getUser(); the held refresh
    // uses none.
    ScriptedAuthServer server(
        {sessionBody(QStringLiteral("first"), 30), sessionBody(QStringLiteral("second"), 3600), secondUser});
    Client client(server.url(), QStringLiteral("key"));
    (void)runTask(client.auth().signInWithPassword(QStringLiteral("first@example.com"), QStringLiteral("pw")));
    ASSERT_TRUE(waitUntil([&server] { return server.heldRequests() == 1; }));

    (void)runTask(client.auth().signInWithPassword(QStringLiteral("second@example.com"), QStringLiteral("pw")));
    server.releaseHeld(sessionBody(QStringLiteral("first-renewed"), 3600));
    // One more round trip, answered only after the refresh answer went out, lets that answer arrive first.
    (void)runTask(client.auth().getUser());
    EXPECT_EQ(client.auth().currentSession().value_or(Session()).refreshToken.toStdString(), "refresh-second");
}

TEST(AuthLateAnswers, ARefreshAskedForBeforeASignOutDoesNotSignBackIn)
{
    ScriptedAuthServer server({sessionBody(QStringLiteral("first"), 3600), QByteArray("{}")});
    Client client(server.url(), QStringLiteral("key"));
    (void)runTask(client.auth().signInWithPassword(QStringLiteral("first@example.com"), QStringLiteral("pw")));
    // The task starts running at the call and is kept unfinished, so the sign-out below overtakes
    // it.
    QCoro::Task<Session> refresh = client.auth().refreshSession();
    ASSERT_TRUE(waitUntil([&server] { return server.heldRequests() == 1; }));

    runTask(client.auth().signOut());
    server.releaseHeld(sessionBody(QStringLiteral("first-renewed"), 3600));
    // The late answer is a success on the wire, yet the caller gets an exception and no session
    // comes back.
    EXPECT_THROW((void)runTask(std::move(refresh)), AuthException);
    EXPECT_FALSE(client.auth().currentSession().has_value());
}

TEST(AuthLateAnswers, AUserUpdateAnsweredAfterAnotherSignInLeavesTheNewSessionsUser)
{
    const QByteArray updatedFirst =
        QJsonDocument(QJsonObject{{"id", "first"}, {"email", "new@example.com"}}).toJson(QJsonDocument::Compact);
    // The marker is the request line's method and path, so the update is held and both sign-ins
    // are answered at once.
    ScriptedAuthServer server({sessionBody(QStringLiteral("first"), 3600), sessionBody(QStringLiteral("second"), 3600)},
                              "PUT /auth/v1/user");
    Client client(server.url(), QStringLiteral("key"));
    (void)runTask(client.auth().signInWithPassword(QStringLiteral("first@example.com"), QStringLiteral("pw")));
    UserAttributes attributes;
    attributes.email = QStringLiteral("new@example.com");
    QCoro::Task<User> update = client.auth().updateUser(attributes);
    ASSERT_TRUE(waitUntil([&server] { return server.heldRequests() == 1; }));

    (void)runTask(client.auth().signInWithPassword(QStringLiteral("second@example.com"), QStringLiteral("pw")));
    server.releaseHeld(updatedFirst);
    // The caller still gets the answer to its own request, while the client's current user stays
    // the second one.
    EXPECT_EQ(runTask(std::move(update)).id.toStdString(), "first");
    EXPECT_EQ(client.auth().currentUser().value_or(User()).id.toStdString(), "second");
}

} // namespace
