/*
 * Writes to the kernel directly when it can and leaves the rest to Qt's buffer.
 */
#include "http/socket_send.h"

#include <QTcpSocket>

#include <sys/socket.h>

namespace korvan::gateway {

void sendNowOrQueue(QTcpSocket &socket, const QByteArray &bytes)
{
    qsizetype sent = 0;
    if (socket.bytesToWrite() == 0 && socket.state() == QAbstractSocket::ConnectedState) {
        const ssize_t written = ::send(int(socket.socketDescriptor()), bytes.constData(), size_t(bytes.size()),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = written > 0 ? qsizetype(written) : 0;
    }
    // If the kernel takes 600 of 1000 bytes, the last 400 are queued; after an error all 1000 are.
    if (sent < bytes.size())
        socket.write(sent == 0 ? bytes : bytes.sliced(sent));
}

} // namespace korvan::gateway
