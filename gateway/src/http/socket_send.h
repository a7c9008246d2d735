#pragma once

#include <QByteArray>

class QTcpSocket;

namespace korvan::gateway {

// Sends the bytes straight to the socket when nothing is queued before them: the socket's own buffer would wait
// for a write notification first, which costs an extra wake-up, a buffer and notifier changes per message. What
// the kernel does not take at once (or an error, which the socket then reports) goes through the buffer, after
// what is already queued, so the order of everything written to the socket is kept.
void sendNowOrQueue(QTcpSocket &socket, const QByteArray &bytes);

} // namespace korvan::gateway
