#include "canned_http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace korvan::testing {

CannedHttpServer::CannedHttpServer(Reply reply, QObject *parent) : QObject(parent), m_reply(std::move(reply))
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl CannedHttpServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void CannedHttpServer::read(QTcpSocket *socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    qsizetype length = 0;
    for (const QByteArray &line : buffer.left(headerEnd).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    if (buffer.size() < headerEnd + 4 + length)
        return;
    m_requests.append({buffer.left(buffer.indexOf("\r\n")), buffer.mid(headerEnd + 4, length)});
    socket->setProperty("buffer", QByteArray());
    answer(socket);
}

void CannedHttpServer::answer(QTcpSocket *socket)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_reply.status) + ' ' + m_reply.reason + "\r\n";
    head += "Content-Type: " + m_reply.contentType + "\r\nConnection: close\r\n";
    if (m_reply.declareLength)
        head += "Content-Length: " + QByteArray::number(m_reply.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    const int chunks = std::max(1, m_reply.chunks);
    const qsizetype piece = (m_reply.body.size() + chunks - 1) / chunks;
    const QPointer<QTcpSocket> guarded(socket);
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
