#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/list_cubit.h"
#include "core/time/clock.h"
#include "core/time/date_time_range.h"
#include "features/home/blocs/daily_ricontatti_summary.h"

#include <QDateTime>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class OperationsRepository;
class StaffRepository;

struct DashboardDailyRicontattiState
{
    ListStatus status = ListStatus::initial;
    std::vector<StaffDailyRicontattiSummary> summaries;
    int totalRicontattiToday = 0;
    int totalRicontattiMonth = 0;
    // When the last successful load started.
    QDateTime date;
    std::optional<QString> errorMessage;

    [[nodiscard]] int staffAtZero() const;
    [[nodiscard]] int staffWithOne() const;
    [[nodiscard]] int staffWithGoal() const;

    bool operator==(const DashboardDailyRicontattiState &) const = default;
};

// The three reads of a load and the change stream after whose events the card reads again. Each read
// raises when the backend fails: a month that cannot be counted is not a month without call-backs.
struct DashboardRicontattiSources
{
    std::function<QCoro::Task<std::vector<StaffMemberModel>>(QString companyId, QString storeId)> staff;
    std::function<QCoro::Task<QHash<QString, int>>(QString companyId, QDate month, QString storeId)> monthCounts;
    std::function<QCoro::Task<QList<OperationModel>>(QString companyId, QString storeId, DateTimeRange today)>
        todayOperations;
    std::function<QMetaObject::Connection(QObject *receiver, std::function<void()> onChange)> changeStream;

    [[nodiscard]] static DashboardRicontattiSources over(std::shared_ptr<OperationsRepository> operations,
                                                         std::shared_ptr<StaffRepository> staff);
};

// The call-back focus: per controlled member of the store, today's and this month's call-back lines,
// read again at every change of the operations and every 30 s while listening. Loads other than the
// first of startListening are silent; only the newest started load may set the state, and nothing is
// emitted after close.
class DashboardDailyRicontattiCubit final : public Cubit<DashboardDailyRicontattiState>
{
public:
    static constexpr std::chrono::seconds kRefreshInterval{30};
    // Only the newest operations of the day are looked at.
    static constexpr int kTodayLimit = 150;

    DashboardDailyRicontattiCubit(DashboardRicontattiSources sources, std::shared_ptr<Clock> clock,
                                  std::optional<QString> companyId, std::optional<QString> storeId,
                                  QObject *parent = nullptr);
    ~DashboardDailyRicontattiCubit() override;

    void startListening();
    void stopListening();
    // Takes over the ids given that differ from the held ones (none never clears one) and then reloads.
    void updateContext(const std::optional<QString> &companyId, const std::optional<QString> &storeId);
    void refresh();
    void close() override;

    [[nodiscard]] bool isListening() const { return m_timer != nullptr; }

private:
    QCoro::Task<> load();

    DashboardRicontattiSources m_sources;
    std::shared_ptr<Clock> m_clock;
    std::optional<QString> m_companyId;
    std::optional<QString> m_storeId;
    QMetaObject::Connection m_subscription;
    std::unique_ptr<ClockTimer> m_timer;
    quint64 m_generation = 0;
};

} // namespace korvan
