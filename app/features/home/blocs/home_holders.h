#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

struct SessionState;

// The session's ids the dashboard holders are made with and follow; an absent record gives an absent id.
struct DashboardContext
{
    std::optional<QString> companyId;
    std::optional<QString> staffId;
    std::optional<QString> storeId;

    [[nodiscard]] static DashboardContext of(const SessionState &session);
    bool operator==(const DashboardContext &) const = default;
};

// One of the home route's holders as the home page drives it. Only the holders that follow the
// session while the page is shown give updateContext; the others keep the ids they were made with.
struct HomeCardHolder
{
    std::function<void()> startListening;
    std::function<void()> stopListening;
    std::function<void(const DashboardContext &)> updateContext;

    // Shares the holder: the page goes after the route has closed its holders, and a closed holder
    // ignores a late start.
    template<typename Holder>
    [[nodiscard]] static HomeCardHolder of(std::shared_ptr<Holder> holder)
    {
        return {.startListening = [holder] { holder->startListening(); },
                .stopListening = [holder] { holder->stopListening(); }};
    }
};

// Starts, stops and updates the home route's holders in their order, with the page's log lines.
class HomeHolders final
{
public:
    explicit HomeHolders(std::vector<HomeCardHolder> holders) : m_holders(std::move(holders)) {}

    // The context first reaches the holders that follow it, then every holder starts.
    void start(const DashboardContext &context) const;
    void stop() const;
    void updateContext(const DashboardContext &context) const;

    void paused() const;
    void resumed(const DashboardContext &context) const;

private:
    std::vector<HomeCardHolder> m_holders;
};

} // namespace korvan
