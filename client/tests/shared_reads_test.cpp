/*
 * Tests how HttpTransport shares one network answer among equal reads, using a local TCP server
 * that speaks just enough HTTP. The server keeps requests unanswered until told, which gives a
 * test a sure moment when the first request is out and a second can be started. Its count of
 * requests received then tells whether the second went over the network or rode on the first. The
 * order is: send, wait for arrival, send again, release or drop, collect both results.
 */
#include "supabase/exceptions.h"
#include "supabase/http.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "run_task.h"

#include <gtest/gtest.h>

using namespace supabase;

namespace {

// Holds every request it receives until released, then answers each with the same body; a closed server
// drops them instead.
class HeldAnswers final : public QObject
{
public:
    HeldAnswers()
    {
        (void)m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // A request can arrive in several pieces, so bytes gather per socket until the
                // blank line that ends the headers. The method is then the text before the first
                // space.
                m_pending[socket] += socket->readAll();
                if (!m_pending[socket].contains("\r\n\r\n"))
                    return;
                m_received.append(m_pending.take(socket).split(' ').value(0));
                m_held.append(socket);
                // A request that comes after the release is answered on arrival; otherwise one
                // still on its way at that moment would hang.
                if (m_released)
                    answerHeld();
            });
        });
    }

    [[nodiscard]] QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    [[nodiscard]] qsizetype received() const { return m_received.size(); }

    void release()
    {
        m_released = true;
        answerHeld();
    }
    void dropHeld()
    {
        // The list is emptied before the loop, so no socket is handled twice. Dropped requests
        // still count as received.
        for (QTcpSocket *socket : std::exchange(m_held, {}))
            socket->abort();
    }

private:
    void answerHeld()
    {
        for (QTcpSocket *socket : std::exchange(m_held, {})) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 7\r\n"
                          "Connection: close\r\n\r\n[{\"a\":1}]");
            socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QByteArray> m_received;
    QList<QTcpSocket *> m_held;
    bool m_released = false;
};

HttpRequest request(const HeldAnswers &server, QByteArray method, QByteArray bearer = "Bearer one")
{
    HttpRequest built;
    built.method = std::move(method);
    built.url = server.url(QStringLiteral("/rest/v1/targets?select=*&company_id=eq.c1"));
    built.headers = {{"apikey", "key"}, {"Authorization", std::move(bearer)}};
    return built;
}

struct SharingCase
{
    const char *name;
    // A function rather than a ready request, because the address holds the server's port, known
    // only once the test runs.
    HttpRequest (*second)(const HeldAnswers &);
    // Requests the server must have seen in the end: 1 if the second shared the answer, 2 if it
    // was sent.
    qsizetype sent;
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's bytes.
void PrintTo(const SharingCase &c, std::ostream *os)
{
    *os << c.name;
}

class SharedReads : public ::testing::TestWithParam<SharingCase>
{};

// Two requests made while the first is still out: only the very same read rides on the first one's answer.
TEST_P(SharedReads, OnlyTheSameReadSharesTheAnswerOfOneStillOut)
{
    HeldAnswers server;
    HttpTransport transport(std::chrono::seconds(10));
    // The builder is called once just for its method, so that the write case sends two equal POSTs
    // and still expects 2.
    const bool post = GetParam().second(server).method == "POST";
    QCoro::Task<HttpResponse> first = transport.send(request(server, post ? "POST" : "GET"));
    ASSERT_TRUE(korvan::testing::waitUntil([&server] { return server.received() == 1; }));
    QCoro::Task<HttpResponse> second = transport.send(GetParam().second(server));
    server.release();

    EXPECT_EQ(korvan::testing::runTask(std::move(first)).body, "[{\"a\":1}]");
    EXPECT_EQ(korvan::testing::runTask(std::move(second)).body, "[{\"a\":1}]");
    EXPECT_EQ(server.received(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SharedReads,
    ::testing::Values(SharingCase{"same_read", [](const HeldAnswers &s) { return request(s, "GET"); }, 1},
                      SharingCase{"another_user", [](const HeldAnswers &s) { return request(s, "GET", "Bearer two"); },
                                  2},
                      SharingCase{"writes_never", [](const HeldAnswers &s) { return request(s, "POST"); }, 2},
                      SharingCase{"another_address",
                                  [](const HeldAnswers &s) {
                                      HttpRequest other = request(s, "GET");
                                      other.url.setQuery(QStringLiteral("select=*&company_id=eq.c2"));
                                      return other;
                                  },
                                  2}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(SharedReadsFailure, AFailedReadFailsEveryoneWaitingOnItAndTheNextReadGoesOutAfresh)
{
    HeldAnswers server;
    HttpTransport transport(std::chrono::seconds(10));
    QCoro::Task<HttpResponse> first = transport.send(request(server, "GET"));
    ASSERT_TRUE(korvan::testing::waitUntil([&server] { return server.received() == 1; }));
    QCoro::Task<HttpResponse> second = transport.send(request(server, "GET"));
    server.dropHeld();

    EXPECT_THROW((void)korvan::testing::runTask(std::move(first)), NetworkException);
    EXPECT_THROW((void)korvan::testing::runTask(std::move(second)), NetworkException);

    server.release();
    EXPECT_EQ(korvan::testing::runTask(transport.send(request(server, "GET"))).status, 200);
    // The first read and the last one make 2; a second read that had gone out by itself would make
    // 3.
    EXPECT_EQ(server.received(), 2);
}

} // namespace
