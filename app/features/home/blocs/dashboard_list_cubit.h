#pragma once

#include "core/blocs/cubit.h"
#include "core/data/app_exception.h"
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

#include <qcoro/qcorotask.h>

namespace korvan {

enum class DashboardListStatus { initial, loading, success, failure };

// What a dashboard card draws. A new state names a status and carries over whatever it does not give:
// failure keeps the last items; loading and success keep the last error text unless the card's sources
// say they clear it.
template<typename Item>
struct DashboardListState
{
    DashboardListStatus status = DashboardListStatus::initial;
    std::vector<Item> items;
    std::optional<QString> errorMessage;

    bool operator==(const DashboardListState &) const = default;
};

// Where a dashboard card's rows come from and what tells it to read them again.
template<typename Item>
struct DashboardSources
{
    using OnChange = std::function<void()>;
    using OnError = std::function<void(const QString &)>;

    // Absent when the card has nothing to read (no company or store): every load then does nothing.
    std::function<QCoro::Task<std::vector<Item>>()> load;
    // Subscribes to the feeds whose deliveries mean "read again": what it makes is a child of owner, so
    // that deleting owner's children ends every subscription. May do nothing (no feed) or throw.
    std::function<void(QObject *owner, OnChange onChange, OnError onError)> follow;
    // Written before a feed's error text in the log.
    QString feedErrorLine;
    // A periodic reload while listening; its first tick comes a full interval after the start.
    std::optional<std::chrono::milliseconds> refreshEvery;
    // Whether loading and success forget the last error text.
    bool clearsError = false;
};

// The life cycle every dashboard card shares. startListening shows loading once, reads, follows the
// feeds and starts the timer; stopListening ends them and keeps the last state; close stops first.
// Feed deliveries close together are read once, at most half a second later. Each load takes a
// generation number and only the newest started load may set the state, whichever finishes last;
// stopping or closing makes every load still on its way stale, so nothing is emitted afterwards. A
// card fed only by its feeds retries a failed read once per kRetryAfterFailure until one succeeds.
template<typename Item>
class DashboardListCubit : public Cubit<DashboardListState<Item>>
{
public:
    using State = DashboardListState<Item>;
    using Sources = DashboardSources<Item>;
    static constexpr std::chrono::milliseconds kCoalesceDelay{500};
    // A card without a periodic reload reads again this long after a failed read: its feed may have
    // started while the backend was away, and then nothing would ever tell it the backend is back.
    static constexpr std::chrono::seconds kRetryAfterFailure{30};

    DashboardListCubit(Sources sources, std::shared_ptr<Clock> clock, QObject *parent = nullptr)
        : Cubit<State>(State{}, parent),
          m_sources(std::move(sources)),
          m_clock(std::move(clock)),
          m_coalesce(m_clock->createTimer([this] { (void)loadSilently(); })),
          m_refresh(m_clock->createTimer([this] { refreshTick(); }))
    {
    }

    void startListening()
    {
        if (this->isClosed())
            return;
        stopListening();
        State loading = this->state();
        loading.status = DashboardListStatus::loading;
        if (m_sources.clearsError)
            loading.errorMessage.reset();
        this->emitState(std::move(loading));
        m_listening = true;
        (void)loadSilently();
        if (m_sources.follow) {
            try {
                m_sources.follow(
                    &m_subscriptions, [this] { reloadSoon(); },
                    [line = m_sources.feedErrorLine](const QString &message) { logLine(line + message); });
            } catch (const std::exception &error) {
                // The card lives without live updates until the next start.
                logLine(QString::fromUtf8(error.what()));
            }
        }
        if (m_sources.refreshEvery)
            m_refresh->start(*m_sources.refreshEvery);
    }

    void stopListening()
    {
        m_listening = false;
        ++m_generation;
        m_coalesce->stop();
        m_refresh->stop();
        for (QObject *subscription : m_subscriptions.children())
            delete subscription;
    }

    void close() override
    {
        stopListening();
        Cubit<State>::close();
    }

    [[nodiscard]] bool isListening() const { return m_listening; }
    // The number of the newest load.
    [[nodiscard]] quint64 generation() const { return m_generation; }
    // Live subscriptions to the feeds, and whether the periodic reload or a coalesced reload waits.
    [[nodiscard]] int subscriptionCount() const { return int(m_subscriptions.children().size()); }
    [[nodiscard]] bool isRefreshing() const { return m_refresh->isActive(); }
    [[nodiscard]] bool isReloadPending() const { return m_coalesce->isActive(); }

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
        (void)loadSilently();
    }

    QCoro::Task<> loadSilently()
    {
        if (!m_sources.load)
            co_return;
        const HolderGuard alive = this->guard();
        const quint64 mine = ++m_generation;
        std::optional<std::vector<Item>> items;
        QString failure;
        try {
            items = co_await m_sources.load();
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        if (!alive || mine != m_generation)
            co_return;
        State next = this->state();
        if (items) {
            next.status = DashboardListStatus::success;
            next.items = std::move(*items);
            if (m_sources.clearsError)
                next.errorMessage.reset();
            if (!m_sources.refreshEvery)
                m_refresh->stop();
        } else {
            next.status = DashboardListStatus::failure;
            next.errorMessage = failure;
            if (m_listening && !m_sources.refreshEvery)
                m_refresh->start(kRetryAfterFailure);
        }
        this->emitState(std::move(next));
    }

    Sources m_sources;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<ClockTimer> m_coalesce;
    std::unique_ptr<ClockTimer> m_refresh;
    QObject m_subscriptions;
    bool m_listening = false;
    quint64 m_generation = 0;
};

} // namespace korvan
