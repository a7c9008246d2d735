#pragma once

#include <QObject>

namespace korvan::gateway {

// Raised once, when work in progress should stop: the HTTP edge raises a request's signal when its client
// closes the connection before the answer is ready; a database connection raises its own at the deadline of
// the work it was lent for.
class StopSignal final : public QObject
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
