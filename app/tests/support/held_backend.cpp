/*
 * Takes HTTP requests on a loopback port and lets them wait in one list until the test calls
 * answerHeld(). Bytes reach read() as they come, which cuts them into requests and notes the name
 * of each. The answer function is called only at release, so its body reflects the test's state at
 * that moment.
 */
#include "held_backend.h"

#include <QTcpSocket>

namespace korvan::testing {

namespace {

QString requestName(const ReceivedRequest &request)
{
    // "PATCH /rest/v1/tickets?id=eq.t1 HTTP/1.1" gives "PATCH /rest/v1/tickets?id=eq.t1"; value()
    // yields an empty part where the line has too few.
    const QList<QByteArray> parts = request.line.split(' ');
    return QString::fromUtf8(parts.value(0) + ' ' + parts.value(1));
}

} // namespace

HeldBackend::HeldBackend(Answer answer, QObject *parent) : QObject(parent), m_answer(std::move(answer))
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl HeldBackend::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

bool HeldBackend::holds(const QString &text) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(), [&text](const Waiting &waiting) {
        return waiting.socket && requestName(waiting.request).contains(text);
    });
}

void HeldBackend::read(QTcpSocket *socket)
{
    QByteArray received = socket->property("received").toByteArray() + socket->readAll();
    while (std::optional<ReceivedRequest> request = takeHttpRequest(received)) {
        m_requests.append(requestName(*request));
        m_waiting.append({socket, std::move(*request)});
    }
    // An unfinished request stays with its socket until its remaining bytes arrive.
    socket->setProperty("received", received);
}

void HeldBackend::answerHeld()
{
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting &held : waiting) {
        // A client that hung up had its socket deleted, which cleared this pointer.
        if (!held.socket)
            continue;
        const QByteArray body = m_answer(held.request);
        held.socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        held.socket->flush();
        held.socket->disconnectFromHost();
    }
}

} // namespace korvan::testing
