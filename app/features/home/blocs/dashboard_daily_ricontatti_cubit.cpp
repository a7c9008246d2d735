/*
 * Keeps the dashboard's call-back figures current. startListening, a change of the operations, the
 * timer and updateContext all lead through refresh to load, which makes its three reads one after
 * another, lets summariseRicontatti combine them and emits the result as one state. Loads may
 * overlap, so m_generation numbers them, and a load that finds a newer number after a wait leaves
 * without emitting. stopListening ends the subscription and the timer but not a load under way;
 * close outdates that load too.
 */
#include "features/home/blocs/dashboard_daily_ricontatti_cubit.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "features/home/blocs/dashboard_feed.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/operations/data/operations_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

int countWhere(const std::vector<StaffDailyRicontattiSummary> &summaries, const std::function<bool(int)> &test)
{
    return int(std::count_if(summaries.begin(), summaries.end(),
                             [&test](const StaffDailyRicontattiSummary &s) { return test(s.todayCount); }));
}

// The parameters are taken by value so that they live in the coroutine's frame across the wait;
// references could dangle once the caller has returned.
QCoro::Task<QList<OperationModel>> readToday(std::shared_ptr<OperationsRepository> operations, QString companyId,
                                             QString storeId, DateTimeRange today)
{
    OperationPageFilters filters;
    filters.dateRange = today;
    const PaginatedOperations page = co_await operations->fetchPaginatedOperations(
        companyId, DashboardDailyRicontattiCubit::kTodayLimit, 1, storeId, filters);
    co_return page.operations;
}

} // namespace

// The three counts split the summaries without overlap: today's counts of 0, 1, 1 and 3 give one
// at zero, two with one and one with the goal.
int DashboardDailyRicontattiState::staffAtZero() const
{
    return countWhere(summaries, [](int today) { return today == 0; });
}

int DashboardDailyRicontattiState::staffWithOne() const
{
    return countWhere(summaries, [](int today) { return today == 1; });
}

int DashboardDailyRicontattiState::staffWithGoal() const
{
    return countWhere(summaries, [](int today) { return today >= 2; });
}

// Binds the reads to the real repositories. The lambdas hold shared pointers, so the repositories
// live at least as long as the sources.
DashboardRicontattiSources DashboardRicontattiSources::over(std::shared_ptr<OperationsRepository> operations,
                                                            std::shared_ptr<StaffRepository> staff)
{
    return {
        .staff = [staff](QString companyId,
                         QString storeId) { return staff->getStaffMembers(std::move(companyId), std::move(storeId)); },
        .monthCounts =
            [operations](QString companyId, QDate month, QString storeId) {
                return operations->getMonthlyRicontattiCountsByStaff(std::move(companyId), month, std::move(storeId));
            },
        .todayOperations =
            [operations](QString companyId, QString storeId, DateTimeRange today) {
                return readToday(operations, std::move(companyId), std::move(storeId), std::move(today));
            },
        .changeStream =
            [operations](QObject *receiver, std::function<void()> onChange) {
                // The receiver is the connection's context, so destroying it also cuts the
                // connection.
                return QObject::connect(operations.get(), &OperationsRepository::onOperationsChanged, receiver,
                                        std::move(onChange));
            },
    };
}

// The base is initialised before the members, so clock is still held when its time is read and is
// moved from only afterwards. Nothing is loaded until startListening, refresh or a changed id.
DashboardDailyRicontattiCubit::DashboardDailyRicontattiCubit(DashboardRicontattiSources sources,
                                                             std::shared_ptr<Clock> clock,
                                                             std::optional<QString> companyId,
                                                             std::optional<QString> storeId, QObject *parent)
    : Cubit(DashboardDailyRicontattiState{.date = clock->now()}, parent),
      m_sources(std::move(sources)),
      m_clock(std::move(clock)),
      m_companyId(std::move(companyId)),
      m_storeId(std::move(storeId))
{
}

DashboardDailyRicontattiCubit::~DashboardDailyRicontattiCubit()
{
    stopListening();
}

void DashboardDailyRicontattiCubit::startListening()
{
    if (isClosed())
        return;
    // Starts from a copy of the present state, so earlier summaries stay in it while the status
    // says loading.
    DashboardDailyRicontattiState loading = state();
    loading.status = ListStatus::loading;
    loading.errorMessage.reset();
    emitState(std::move(loading));
    // Makes a second call replace the subscription and timer instead of adding to them.
    stopListening();
    refresh();
    if (m_sources.changeStream)
        m_subscription = m_sources.changeStream(this, [this] { refresh(); });
    // A single-shot timer: each tick starts the next wait, so the first comes a full interval later.
    m_timer = m_clock->createTimer([this] {
        m_timer->start(kRefreshInterval);
        refresh();
    });
    m_timer->start(kRefreshInterval);
}

// May be called repeatedly or before any start: disconnecting an empty connection does nothing.
// Resetting the timer is also what makes isListening false.
void DashboardDailyRicontattiCubit::stopListening()
{
    QObject::disconnect(m_subscription);
    m_subscription = {};
    m_timer.reset();
}

void DashboardDailyRicontattiCubit::updateContext(const std::optional<QString> &companyId,
                                                  const std::optional<QString> &storeId)
{
    bool changed = false;
    const auto takeOver = [&changed](std::optional<QString> &held, const std::optional<QString> &given) {
        // An absent id is skipped before the comparison. The flag gathers both ids, so changing
        // company and store together causes one reload, not two.
        if (given && given != held) {
            held = given;
            changed = true;
        }
    };
    takeOver(m_companyId, companyId);
    takeOver(m_storeId, storeId);
    if (changed)
        refresh();
}

void DashboardDailyRicontattiCubit::refresh()
{
    if (!isClosed())
        launch(load());
}

void DashboardDailyRicontattiCubit::close()
{
    stopListening();
    // Outdates a load that is still waiting, so it ends at its next check instead of emitting into
    // a closed cubit.
    ++m_generation;
    Cubit::close();
}

QCoro::Task<> DashboardDailyRicontattiCubit::load()
{
    // Taken before the check of the ids, so that clearing the figures also outdates an older load
    // that could otherwise bring them back.
    const quint64 mine = ++m_generation;
    if (!presentId(m_companyId) || !presentId(m_storeId)) {
        DashboardDailyRicontattiState next = state();
        next.status = ListStatus::initial;
        next.summaries.clear();
        next.totalRicontattiToday = 0;
        next.totalRicontattiMonth = 0;
        next.errorMessage.reset();
        emitState(std::move(next));
        co_return;
    }
    // Local copies keep all three reads on the same company and store even if updateContext
    // replaces the members during a wait.
    const QString companyId = *m_companyId;
    const QString storeId = *m_storeId;
    const QDateTime now = m_clock->now();
    const QDate today = now.date();
    // The whole day of the clock's date, from 00:00:00.000 to 23:59:59.999. Day and month both
    // derive from the one reading of now, so a load running across midnight does not mix two days.
    const DateTimeRange range{QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59, 999))};
    try {
        const std::vector<StaffMemberModel> staff = co_await m_sources.staff(companyId, storeId);
        // Repeated after each wait, since a newer load or close may have come in the meantime; it
        // also saves the remaining reads.
        if (mine != m_generation)
            co_return;
        const QHash<QString, int> month = co_await m_sources.monthCounts(companyId, today, storeId);
        if (mine != m_generation)
            co_return;
        const QList<OperationModel> operations = co_await m_sources.todayOperations(companyId, storeId, range);
        if (mine != m_generation)
            co_return;
        DashboardDailyRicontattiState next{
            .status = ListStatus::ready, .summaries = summariseRicontatti(staff, month, operations), .date = now};
        // Totals cover only people with a summary, so the call-backs of left-out members are not
        // in them.
        for (const StaffDailyRicontattiSummary &summary : next.summaries) {
            next.totalRicontattiToday += summary.todayCount;
            next.totalRicontattiMonth += summary.monthCount;
        }
        emitState(std::move(next));
    } catch (const std::exception &error) {
        // A failure of an outdated load is dropped as well, so it cannot put an error over newer
        // figures.
        if (mine != m_generation)
            co_return;
        const QString text = errorText(error);
        logLine(u"Errore in DashboardDailyRicontattiCubit: "_s + text);
        // Copies the present state, so the last good summaries, totals and date remain beside the
        // error.
        DashboardDailyRicontattiState next = state();
        next.status = ListStatus::error;
        next.errorMessage = text;
        emitState(std::move(next));
    }
}

} // namespace korvan
