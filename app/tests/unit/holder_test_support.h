#pragma once

#include "core/blocs/cubit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korvan::testing {

// The record the holder tests list and edit.
struct Row
{
    std::optional<QString> id;
    QString name;
    std::optional<QString> note;
    bool operator==(const Row &) const = default;
};

inline Row row(const char *id, const char *name)
{
    return Row{QString::fromUtf8(id), QString::fromUtf8(name), std::nullopt};
}

// Runs the event loop until the condition holds or a second has passed; answers of QPromise-backed
// tasks arrive through it.
inline bool settle(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(1000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Lets queued answers arrive for a tenth of a second, for checks that something did NOT happen.
inline void letAnswersArrive()
{
    const QDeadlineTimer deadline(100);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Every state a holder emits, in order.
template<typename Holder>
class StateRecorder final
{
public:
    explicit StateRecorder(Holder &holder)
    {
        QObject::connect(&holder, &StateHolder::changed, &holder,
                         [this, &holder] { m_states.push_back(holder.state()); });
    }
    [[nodiscard]] const auto &states() const { return m_states; }

private:
    std::vector<std::decay_t<decltype(std::declval<Holder>().state())>> m_states;
};

} // namespace korvan::testing
