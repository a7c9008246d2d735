#pragma once

#include "core/blocs/launch.h"
#include "core/blocs/list_cubit.h"
#include "core/logging/log.h"
#include "core/time/clock.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvan {

// Where a live list's rows come from and what tells it to read them again.
template<typename R>
struct LiveListSources
{
    using OnChange = std::function<void()>;
    using OnError = std::function<void(const QString &)>;

    // Absent when there is nothing to read (no company or store): every load then does nothing.
    std::function<QCoro::Task<std::vector<R>>()> load;
    // Subscribes to the feeds whose deliveries mean "read again": what it makes is a child of owner, so
    // that deleting owner's children ends every subscription. May do nothing (no feed) or throw.
    std::function<void(QObject *owner, OnChange onChange, OnError onError)> follow;
    // Written before a feed's error text in the log.
    QString feedErrorLine;
    // A periodic reload while listening; its first tick comes a full interval after the start.
    std::optional<std::chrono::milliseconds> refreshEvery;
    // Whether loading and a good answer forget the last error text.
    bool clearsError = false;
};

// A list that keeps itself current while it listens, for a screen that is shown for a long time (the
// home page's cards). startListening shows loading once, reads, follows the feeds and starts the timer;
// stopListening ends them and keeps the last state; close stops first. Feed deliveries close together
// are read once, at most half a second later. The reads are the list's own silent reloads, so the
// newest started one sets the state whichever finishes last; stopping or closing makes every read
// still on its way stale, so nothing is emitted afterwards. A list fed only by its feeds retries a
// failed read once per kRetryAfterFailure until one succeeds.
template<typename R>
class LiveListCubit : public ListCubit<R>
{
public:
    using Sources = LiveListSources<R>;
    static constexpr std::chrono::milliseconds kCoalesceDelay{500};
    // A list without a periodic reload reads again this long after a failed read: its feed may have
    // started while the backend was away, and then nothing would ever tell it the backend is back.
    static constexpr std::chrono::seconds kRetryAfterFailure{30};

    LiveListCubit(Sources sources, std::shared_ptr<Clock> clock, QObject *parent = nullptr)
        : ListCubit<R>(ListCubit<R>::readerOf(sources.load), ListOptions{.keepsLastError = !sources.clearsError}, {},
                       parent),
          m_sources(std::move(sources)),
          m_clock(std::move(clock)),
          m_coalesce(m_clock->createTimer([this] { launch(this->reload()); })),
          m_refresh(m_clock->createTimer([this] { refreshTick(); }))
    {
    }

    void startListening()
    {
        if (this->isClosed())
            return;
        stopListening();
        m_listening = true;
        launch(this->load());
        if (m_sources.follow) {
            try {
                m_sources.follow(
                    &m_subscriptions, [this] { reloadSoon(); },
                    [line = m_sources.feedErrorLine](const QString &message) { logLine(line + message); });
            } catch (const std::exception &error) {
                // The list lives without live updates until the next start.
                logLine(QString::fromUtf8(error.what()));
            }
        }
        if (m_sources.refreshEvery)
            m_refresh->start(*m_sources.refreshEvery);
    }

    void stopListening()
    {
        m_listening = false;
        this->dropPendingLoads();
        m_coalesce->stop();
        m_refresh->stop();
        for (QObject *subscription : m_subscriptions.children())
            delete subscription;
    }

    void close() override
    {
        stopListening();
        ListCubit<R>::close();
    }

    [[nodiscard]] bool isListening() const { return m_listening; }
    // Live subscriptions to the feeds, and whether the periodic reload or a coalesced reload waits.
    [[nodiscard]] int subscriptionCount() const { return int(m_subscriptions.children().size()); }
    [[nodiscard]] bool isRefreshing() const { return m_refresh->isActive(); }
    [[nodiscard]] bool isReloadPending() const { return m_coalesce->isActive(); }

protected:
    void loadFinished(bool succeeded) override
    {
        if (m_sources.refreshEvery)
            return;
        if (succeeded)
            m_refresh->stop();
        else if (m_listening)
            m_refresh->start(kRetryAfterFailure);
    }

private:
    void reloadSoon()
    {
        if (m_listening && !m_coalesce->isActive())
            m_coalesce->start(kCoalesceDelay);
    }

    void refreshTick()
    {
        if (!m_listening)
            return;
        if (m_sources.refreshEvery)
            m_refresh->start(*m_sources.refreshEvery);
        launch(this->reload());
    }

    Sources m_sources;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<ClockTimer> m_coalesce;
    std::unique_ptr<ClockTimer> m_refresh;
    QObject m_subscriptions;
    bool m_listening = false;
};

} // namespace korvan
