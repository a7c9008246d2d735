// send-whatsapp handing the message to a WhatsApp sending service over HTTP, played by a local fake.
#include "http_request_reader.h"
#include "loopback_server_thread.h"
#include "outbox_reader.h"
#include "second_gateway.h"
#include "stack_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

namespace {

// The sending service on the loopback interface, on a thread of its own. It keeps the requests it got and
// answers each number as told.
class FakeWhatsAppService final
{
public:
    struct Request
    {
        // The header's full value, "Bearer " included.
        QByteArray authorization;
        QJsonObject body;
    };

    FakeWhatsAppService()
        : m_running(m_server, [this](QTcpSocket *socket) {
              // The socket is also the context object of the connection, so the handler goes away
              // together with it.
              QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
          })
    {
    }

    [[nodiscard]] QString url() const
    {
        // The port is known only once the server is running, so the address is put together on
        // request.
        return QStringLiteral("http://127.0.0.1:%1/api/sendText").arg(m_running.port());
    }
    [[nodiscard]] QList<Request> requests() const
    {
        // Requests are added on the server's thread while the test reads from its own; the list is
        // copied under the lock.
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    void read(QTcpSocket *socket)
    {
        // A request may arrive in several pieces. What has come so far is kept as a property of
        // its own socket, so two connections cannot mix, and each readyRead continues from there
        // until takeHttpRequest yields a whole request.
        QByteArray received = socket->property("received").toByteArray() + socket->readAll();
        const std::optional<ReceivedRequest> request = takeHttpRequest(received);
        socket->setProperty("received", received);
        if (!request)
            return;
        const QByteArray authorization = request->header("Authorization");
        const QJsonObject body = QJsonDocument::fromJson(request->body).object();
        {
            // Recorded before the answer is written, so a caller who has the answer will find its
            // request in the list. The inner scope releases the lock before the socket is used.
            QMutexLocker lock(&m_mutex);
            m_requests.append({authorization, body});
        }
        // 3330000000 has no WhatsApp; 3339999999 breaks the service; everyone else gets the message.
        const QString chat = body.value("chatId").toString();
        QByteArray status = "200 OK";
        QByteArray answer = R"({"id":"wa-42"})";
        // The token is checked first, so a wrong one gets 401 whatever the number. Chat ids begin
        // with the country prefix, which is why 3330000000 is matched as 393330000000; startsWith
        // ignores the "@c.us" after it.
        if (authorization != "Bearer fake-service-token") {
            status = "401 Unauthorized";
            answer = R"({"error":"token"})";
        } else if (chat.startsWith("393330000000")) {
            status = "404 Not Found";
            answer = R"({"exists":false})";
        } else if (chat.startsWith("393339999999")) {
            status = "500 Internal Server Error";
            answer = R"({"error":"boom"})";
        }
        socket->write("HTTP/1.1 " + status +
                      "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        // Closes only after the pending bytes are written, so the answer is not cut short.
        socket->disconnectFromHost();
    }

    // Mutable so that the const requests() can lock it.
    mutable QMutex m_mutex;
    QList<Request> m_requests;
    QTcpServer m_server;
    // Declared last, so it is destroyed first, while the server, list and mutex its handler uses
    // still exist.
    LoopbackServerThread m_running;
};

Reply sendWhatsApp(const StackFacts &env, const QByteArray &token, const QString &phone)
{
    return callFunction(env, QStringLiteral("send-whatsapp"),
                        QJsonObject{{"phone", phone}, {"message", "Il tuo ordine è arrivato"}, {"linkPreview", false}},
                        token);
}

TEST(WhatsAppService, AConfiguredServiceSendsWithItsTokenFromTheSecretsFile)
{
    KORVAN_USE_STACK(env);
    FakeWhatsAppService service;
    // The fake must already be listening, because its address goes into this gateway's settings.
    // Being declared earlier, it also outlives the gateway.
    SecondGateway gateway(env, {{QStringLiteral("KORVAN_WHATSAPP_API_URL"), service.url()},
                                {QStringLiteral("KORVAN_WHATSAPP_API_TOKEN"), QStringLiteral("fake-service-token")}});
    ASSERT_TRUE(gateway.running());
    const TestTenant shop = StackAdmin(env).createTenant(QStringLiteral("wa-api"));

    struct Case
    {
        const char *phone;
        int status;
        bool success;
        bool exists;
        // Null means no message id is expected, and the reply must carry an error text instead.
        const char *messageId;
    };
    // An unknown number is a normal outcome: the service's 404 becomes 200 with exists false. A
    // failing service becomes 502, and exists stays true because nothing was learned about the
    // number.
    const Case cases[] = {
        {"333 123 4567", 200, true, true, "wa-42"},
        {"333 000 0000", 200, false, false, nullptr},
        {"333 999 9999", 502, false, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phone);
        // Sent to the second gateway, with a session obtained from the main stack.
        const Reply reply = sendWhatsApp(*gateway.env(), shop.user.accessToken, QString::fromUtf8(c.phone));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.object().value("success").toBool(), c.success);
        EXPECT_EQ(reply.object().value("exists").toBool(), c.exists);
        if (c.messageId)
            EXPECT_EQ(reply.object().value("messageId").toString(), QString::fromUtf8(c.messageId));
        else
            EXPECT_FALSE(reply.object().value("error").toString().isEmpty());
        EXPECT_FALSE(QString::fromUtf8(reply.body).contains(QStringLiteral("fake-service-token")));
    }
    const QList<FakeWhatsAppService::Request> got = service.requests();
    // One request per case, so the one answered with 500 was not retried.
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got.first().authorization, "Bearer fake-service-token");
    // "333 123 4567" loses its spaces, gains the prefix 39 and ends in "@c.us"; the text and
    // linkPreview pass through unchanged.
    EXPECT_EQ(
        got.first().body,
        QJsonObject({{"chatId", "393331234567@c.us"}, {"text", "Il tuo ordine è arrivato"}, {"linkPreview", false}}));
    // The outbox keeps the record of every message, without the service's credential.
    const std::optional<OutboxMessage> stored = lastMessageTo(env, QStringLiteral("393331234567"));
    // Read through the main stack's env although the second gateway sent the message, so both must
    // share one outbox.
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->body.contains(QStringLiteral("fake-service-token")));
}

} // namespace
