#pragma once

#include <QObject>

#include <exception>

namespace korvan {

// What became of one session load; shared by the load and by the caller that waits a bounded time
// for it. The load keeps running after the wait gave up, so it must know nobody listens any more.
class SessionLoadOutcome final : public QObject
{
    Q_OBJECT
public:
    bool finished = false;
    bool abandoned = false;
    std::exception_ptr error;

    void finish(std::exception_ptr failure)
    {
        finished = true;
        error = std::move(failure);
        Q_EMIT settled();
    }

Q_SIGNALS:
    void settled();
};

} // namespace korvan
