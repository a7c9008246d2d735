#pragma once

#include <QByteArray>
#include <QTcpSocket>

namespace korvan::gateway::testing {

// A plain TCP client for tests that send what no HTTP library would: partial heads, bad framing, bytes
// dripped slowly. Blocking calls, each bounded by its own wait.
class RawConnection final
{
public:
    explicit RawConnection(quint16 port);

    [[nodiscard]] bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes);
    // The next whole answer (head plus Content-Length body); empty when none arrives within waitMs.
    QByteArray readAnswer(int waitMs = 5000);
    // Status code of an answer, 0 when it is not one.
    [[nodiscard]] static int statusOf(const QByteArray &answer);
    // True when the gateway closes (or resets) the connection within waitMs; what it sent meanwhile is kept.
    bool waitClosed(int waitMs);
    // Everything received and not yet returned by readAnswer.
    [[nodiscard]] const QByteArray &pending() const { return m_received; }

private:
    void pull();

    QTcpSocket m_socket;
    QByteArray m_received;
};

} // namespace korvan::gateway::testing
