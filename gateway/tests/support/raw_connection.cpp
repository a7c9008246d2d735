/*
 * Sends bytes just as given over a blocking socket and cuts whole answers out of what comes back.
 * All input passes through pull into m_received, and readAnswer removes one answer at a time, so
 * answers that arrive together are returned one by one in order.
 */
#include "raw_connection.h"

#include <QDeadlineTimer>
#include <QHostAddress>

namespace korvan::gateway::testing {

RawConnection::RawConnection(quint16 port)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    m_socket.waitForConnected(5000);
}

void RawConnection::send(const QByteArray &bytes)
{
    m_socket.write(bytes);
    // No event loop is needed, since each wait does the writing itself. A wait that fails ends the
    // loop with bytes still unsent.
    while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(5000)) {
    }
}

void RawConnection::pull()
{
    m_received += m_socket.readAll();
}

int RawConnection::statusOf(const QByteArray &answer)
{
    // "HTTP/1.1 200" has 12 characters, the least that holds a full code at index 9.
    if (!answer.startsWith("HTTP/1.1 ") || answer.size() < 12)
        return 0;
    return answer.mid(9, 3).toInt();
}

QByteArray RawConnection::readAnswer(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        pull();
        const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            // Without a Content-Length the answer ends with its head.
            qint64 length = 0;
            for (const QByteArray &line : m_received.left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // A head of 60 bytes, the 4 of the blank line and a length of 5 make 69.
            const qsizetype total = headEnd + 4 + length;
            if (m_received.size() >= total) {
                const QByteArray answer = m_received.left(total);
                m_received.remove(0, total);
                return answer;
            }
        }
        // Checked after pull, so an answer that came just before the close is still returned. An
        // incomplete one stays in pending().
        if (deadline.hasExpired() || m_socket.state() != QAbstractSocket::ConnectedState)
            return {};
        m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

bool RawConnection::waitClosed(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (!m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        pull();
    }
    // Picks up bytes that arrived together with the close.
    pull();
    return m_socket.state() != QAbstractSocket::ConnectedState;
}

} // namespace korvan::gateway::testing
