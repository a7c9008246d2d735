#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace supabase {
class TableStream;
}

namespace korvan {

// How often the operation and ticket cards read again while listening, besides their feeds.
inline constexpr std::chrono::milliseconds kDashboardRefreshInterval{30'000};

// Whether a session id is there to read with: absent and empty are alike.
[[nodiscard]] inline bool presentId(const std::optional<QString> &id)
{
    return id && !id->isEmpty();
}

// Turns every delivery of a realtime stream into a signal to read again through the repository (the
// delivered rows are not used) and passes its errors on.
void followFeed(supabase::TableStream *stream, const std::function<void()> &onChange,
                const std::function<void(const QString &)> &onError);

// Turns every emission of a repository's change signal into a signal to read again, for as long as owner
// lives.
template<typename Sender, typename Signal>
void followSignal(QObject *owner, const Sender *sender, Signal signal, const std::function<void()> &onChange)
{
    auto *subscription = new QObject(owner);
    QObject::connect(sender, signal, subscription, [onChange] { onChange(); });
}

} // namespace korvan
