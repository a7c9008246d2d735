#include "core/di/service_locator.h"
#include "core/utils/signed_url.h"

#include <supabase/client.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace korvan {
namespace {

// A storage endpoint on the loopback interface that gives one fixed answer and keeps what it was asked.
class FakeStorage final : public QObject
{
public:
    FakeStorage(int status, QByteArray body) : m_status(status), m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }

    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    [[nodiscard]] const QByteArray &requestLine() const { return m_requestLine; }
    [[nodiscard]] const QByteArray &requestBody() const { return m_requestBody; }

private:
    void read(QTcpSocket *socket)
    {
        m_buffer += socket->readAll();
        const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : m_buffer.left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (m_buffer.size() < headerEnd + 4 + length)
            return;
        m_requestLine = m_buffer.left(m_buffer.indexOf("\r\n"));
        m_requestBody = m_buffer.mid(headerEnd + 4, length);
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Type: application/json\r\n"
                      "Connection: close\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    QByteArray m_buffer;
    QByteArray m_requestLine;
    QByteArray m_requestBody;
};

// QCoro's waitFor never returns when the awaited task throws, so the failure is caught inside a coroutine.
QCoro::Task<QString> storageFailureOf(QCoro::Task<QString> task)
{
    try {
        co_await std::move(task);
    } catch (const supabase::StorageException &error) {
        co_return error.error();
    }
    co_return QString();
}

class SignedUrlTest : public ::testing::Test
{
protected:
    void registerClientFor(const FakeStorage &storage)
    {
        supabase::ClientOptions options;
        options.autoRefreshToken = false;
        sl().registerSingleton<supabase::Client>(
            std::make_shared<supabase::Client>(storage.url(), QStringLiteral("publishable"), options));
    }

    void TearDown() override { sl().reset(); }
};

TEST_F(SignedUrlTest, AsksTheDocumentsBucketForSixtySeconds)
{
    FakeStorage storage(200, R"({"signedURL":"/object/sign/documents/c1/foto%20uno.jpg?token=abc"})");
    registerClientFor(storage);

    const QString url = QCoro::waitFor(getSignedUrl(QStringLiteral("c1/foto uno.jpg")));

    EXPECT_EQ(storage.requestLine(), "POST /storage/v1/object/sign/documents/c1/foto%20uno.jpg HTTP/1.1");
    EXPECT_EQ(QJsonDocument::fromJson(storage.requestBody()).object(), QJsonObject({{"expiresIn", 60}}));
    EXPECT_EQ(url, storage.url().toString() + "/storage/v1/object/sign/documents/c1/foto%20uno.jpg?token=abc");
}

TEST_F(SignedUrlTest, PassesTheBackendFailureOn)
{
    FakeStorage storage(400, R"({"statusCode":"404","error":"not_found","message":"Object not found"})");
    registerClientFor(storage);

    EXPECT_EQ(QCoro::waitFor(storageFailureOf(getSignedUrl(QStringLiteral("missing.pdf")))), "not_found");
}

} // namespace
} // namespace korvan
