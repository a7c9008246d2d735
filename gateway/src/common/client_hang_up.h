#pragma once

#include <QObject>

namespace korvan::gateway {

// Raised by the HTTP edge when the client that sent a request closes its connection before the answer is
// ready; work still running for that request (a database query) listens to it and stops.
class ClientHangUp final : public QObject
{
    Q_OBJECT
public:
    void raise()
    {
        if (m_raised)
            return;
        m_raised = true;
        Q_EMIT raised();
    }
    [[nodiscard]] bool isRaised() const { return m_raised; }

Q_SIGNALS:
    void raised();

private:
    bool m_raised = false;
};

} // namespace korvan::gateway
