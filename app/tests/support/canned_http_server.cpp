/*
 * Answers HTTP requests on the loopback interface, over a plain or a TLS server, from the Qt event
 * loop of the thread that owns the object. The bytes of each connection gather until
 * takeHttpRequest finds a whole request, which is recorded and then answered, or kept waiting
 * while the server holds. The head of an answer is written at once, the body follows in timed
 * pieces, and then the connection is closed.
 */
#include "canned_http_server.h"

#include "http_request_reader.h"

#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace korvan::testing {

CannedHttpServer::CannedHttpServer(Reply reply, QObject *parent)
    : QObject(parent), m_server(std::make_unique<QTcpServer>()), m_reply(std::move(reply))
{
    start();
}

CannedHttpServer::CannedHttpServer(Reply reply, const QSslConfiguration &tls, QObject *parent)
    : QObject(parent), m_tls(true), m_reply(std::move(reply))
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    start();
}

void CannedHttpServer::start()
{
    m_server->listen(QHostAddress::LocalHost);
    const auto take = [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // A TLS connection is handed over after its handshake, perhaps with the request already in.
            if (socket->bytesAvailable() > 0)
                read(socket);
        }
    };
    // newConnection may come before the socket is in the pending queue, as during a TLS handshake.
    // take empties the queue, so a second signal for the same connection finds nothing.
    connect(m_server.get(), &QTcpServer::newConnection, this, take);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, take);
}

QUrl CannedHttpServer::url() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(m_server->serverPort()));
}

void CannedHttpServer::read(QTcpSocket *socket)
{
    // The bytes so far travel with the socket, so a request split over several readyRead signals
    // is put together again.
    QByteArray received = socket->property("received").toByteArray() + socket->readAll();
    const std::optional<ReceivedRequest> request = takeHttpRequest(received);
    socket->setProperty("received", received);
    if (!request)
        return;
    m_requests.append({request->line, request->body});
    if (m_holding)
        m_held.append(socket);
    else
        answer(socket);
}

void CannedHttpServer::letGo()
{
    m_holding = false;
    // The list is emptied before the answers start; a client that hung up meanwhile left a null
    // pointer.
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {}))
        if (socket)
            answer(socket);
}

void CannedHttpServer::answer(QTcpSocket *socket)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_reply.status) + ' ' + m_reply.reason + "\r\n";
    head += "Content-Type: " + m_reply.contentType + "\r\nConnection: close\r\n";
    if (!m_reply.contentRange.isEmpty())
        head += "Content-Range: " + m_reply.contentRange + "\r\n";
    if (m_reply.declareLength)
        head += "Content-Length: " + QByteArray::number(m_reply.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    const int chunks = std::max(1, m_reply.chunks);
    // Rounded up so that no byte is left over: 10 bytes in 3 chunks go as 4, 4 and 2.
    const qsizetype piece = (m_reply.body.size() + chunks - 1) / chunks;
    const QPointer<QTcpSocket> guarded(socket);
    // One turn more than there are chunks: with 3, pieces leave at 0, 5 and 10 ms and the close
    // comes at 15 ms.
    for (int i = 0; i <= chunks; ++i) {
        const QByteArray part = i < chunks ? m_reply.body.mid(i * piece, piece) : QByteArray();
        const bool last = i == chunks;
        QTimer::singleShot(i * 5, this, [guarded, part, last] {
            if (!guarded)
                return;
            if (last) {
                guarded->disconnectFromHost();
                return;
            }
            guarded->write(part);
            guarded->flush();
        });
    }
}

} // namespace korvan::testing
