// Prints what a busy month costs the target views: the progress of a store month with 5,000 operations
// (8,000 lines, 12 staff members with their shares) computed through the local stack's gateway, the
// counting and pacing alone on the same answer, and a reload of the target list's holder with 24
// targets, each with its progress, with the number of backend requests it made.

#include "core/time/manual_clock.h"
#include "features/targets/blocs/target_list_cubit.h"
#include "features/targets/data/targets_repository.h"
#include "features/targets/services/target_progress_service.h"
#include "loopback_proxy.h"
#include "stack_testing.h"

#include <supabase/client.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

using namespace korvan;
using namespace Qt::Literals::StringLiterals;
namespace kt = korvan::testing;

// Times the target views' work on one busy month, from the whole request down to the arithmetic.
// It fills a new tenant directly in the database, then reads it back through a relay as a
// signed-in user. The same March target is measured three ways: progress through the gateway, the
// read alone, and counting over the rows that read left behind. Last, a list holder is wired to
// the same repository and service and reloaded, with the relay's counter giving the requests per
// reload. Timings are medians of kRuns runs, and the clock is fixed in March 2025 so that pacing
// does not depend on today.
constexpr int kOperations = 5000;
constexpr int kSecondLines = 3000;
constexpr int kStaff = 12;
// An odd number, so the median is a real middle value: the fourth of seven.
constexpr int kRuns = 7;

// Spliced into the SQL as text. The statement that uses it picks with 1 + r % 10, so the divisor
// must stay equal to the number of entries; in a shorter array the missing positions would give
// null.
const QString kTypes =
    u"array['mnp','al','nip','unica','energy','entertainment','fin','cb','upselling','ricontatto']"_s;

// Twelve members, March 2025 full of sales, and 24 monthly targets of the store going back two years.
void fillStore(kt::SuperuserSession &database, const kt::TestTenant &tenant)
{
    // Numbering starts at 2 because the tenant brings a member of its own: 11 written here make
    // 12.
    database.query("insert into public.staff_members (company_id, name) select $1::uuid, 'Venditore ' || n "
                   "from generate_series(2, $2::int) n",
                   {tenant.companyId, QString::number(kStaff)});
    // Stamps spread over the month; the backend's own stamping is off for this session only.
    database.query("set session_replication_role = replica");
    // Operations go round the members in turn, and a quarter of them, 1,250, are failures. At 530
    // seconds apart the last one falls 2,650,000 seconds after 1 March, on 31 March at 16:06:40,
    // so the whole set stays inside the month. A longer step or more operations could spill into
    // April.
    database.query("insert into public.operations (company_id, store_id, staff_id, status, is_business, created_at) "
                   "select $1::uuid, $2::uuid, s.ids[1 + n % array_length(s.ids, 1)], "
                   "(array['success','waiting_for_action','draft','failure'])[1 + n % 4], n % 17 = 0, "
                   "timestamp '2025-03-01' + (n * interval '530 seconds') "
                   "from generate_series(1, $3::int) n, "
                   "(select array_agg(id) ids from public.staff_members where company_id = $1::uuid) s",
                   {tenant.companyId, tenant.storeId, QString::number(kOperations)});
    // One line per operation, varied by its place in time order. Operation 9, for example, gets
    // the tenth type, the sub type 'Calcio' since 9 divides by 3, and quantity 2. When r does not
    // divide by 3 the sub type is null.
    database.query("insert into public.operation_details (id, operation_id, company_id, type, sub_type, quantity) "
                   "select gen_random_uuid(), o.id, o.company_id, (" +
                       kTypes.toUtf8() +
                       ")[1 + o.r % 10], "
                       "case when o.r % 3 = 0 then 'Calcio' end, 1 + o.r % 2 "
                       "from (select id, company_id, row_number() over (order by created_at) r from public.operations "
                       "where company_id = $1::uuid) o",
                   {tenant.companyId});
    // The earliest 3,000 operations get a second line, which brings the total to 5,000 + 3,000 =
    // 8,000.
    database.query("insert into public.operation_details (id, operation_id, company_id, type, quantity) "
                   "select gen_random_uuid(), o.id, o.company_id, 'mnp', 1 "
                   "from (select id, company_id, row_number() over (order by created_at) r from public.operations "
                   "where company_id = $1::uuid) o where o.r <= $2::int",
                   {tenant.companyId, QString::number(kSecondLines)});
    // Back to normal before the targets are written, so triggers and foreign key checks apply to
    // them again.
    database.query("set session_replication_role = origin");
    // A shop's tables carry their statistics; rows written in one go would otherwise be planned blind.
    database.query("analyze public.operations");
    database.query("analyze public.operation_details");
    // Both ends of the series are included, so April 2023 to March 2025 gives 24 months. Each
    // target ends one second before the next month starts, so neighbours do not overlap.
    database.query("insert into public.targets (company_id, store_id, start_day, end_day, metrics) "
                   "select $1::uuid, $2::uuid, m, m + interval '1 month' - interval '1 second', "
                   "'{\"mnp_1\": 400, \"al_1\": 120, \"energia_nerox_1\": 30}'::jsonb "
                   "from generate_series(timestamp '2023-04-01', timestamp '2025-03-01', interval '1 month') m",
                   {tenant.companyId, tenant.storeId});
    // Every target is paired with every member of the company: 24 x 12 = 288 rows.
    database.query("insert into public.individual_targets (target_id, company_id, staff_id, metrics) "
                   "select t.id, t.company_id, s.id, '{\"mnp_1\": 33}'::jsonb from public.targets t "
                   "join public.staff_members s on s.company_id = t.company_id where t.company_id = $1::uuid",
                   {tenant.companyId});
}

// Median over several runs, in nanoseconds.
template<typename Step>
qint64 medianNs(Step step)
{
    // The step has to be finished when it returns, so asynchronous work is wrapped in runTask by
    // the callers. kRuns must be above zero, as the middle element is read without a check.
    std::vector<qint64> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        step();
        times.push_back(clock.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template<typename Step>
long long medianMs(Step step)
{
    // Whole milliseconds, rounded down: 99,999,999 ns gives 99. Steps that may take less than one
    // use medianNs directly.
    return medianNs(step) / 1000000;
}

} // namespace

int main(int argc, char **argv)
{
    // No widgets are shown here, so the core application is enough.
    QCoreApplication application(argc, argv);
    QString why;
    const std::optional<kt::StackFacts> facts = kt::findStack(&why);
    if (!facts) {
        std::printf("target progress: skipped, %s\n", qPrintable(why));
        return 0;
    }
    const kt::StackAdmin admin(*facts);
    const kt::TestTenant tenant = admin.createTenant(u"targetsbench"_s);
    kt::SuperuserSession database(*facts);
    fillStore(database, tenant);

    kt::LoopbackProxy relay(facts->baseUrl());
    const auto client = kt::signedInClient(*facts, tenant.user.email, tenant.user.password, relay.url());
    const QString companyId = tenant.companyId;
    TargetsRepository targets(client, [companyId] { return std::optional(companyId); });
    const TargetProgressService progress(client);
    // Mid-month, so the March target is still running when its pace is worked out.
    const QDateTime now(QDate(2025, 3, 18), QTime(12, 0));

    const std::vector<TargetModel> listed = kt::runTask(targets.getStoreTargets(tenant.storeId));
    // The first target listed is taken to be March's, which needs a list that is not empty and has
    // the newest month first.
    const TargetModel march = listed.front();
    // The first read warms the gateway's schema and plan caches and the connection.
    TargetProgressModel result = kt::runTask(progress.calculateTargetProgress(march, now));
    const long long throughGateway =
        medianMs([&] { result = kt::runTask(progress.calculateTargetProgress(march, now)); });
    std::printf("target progress, store month of %d operations (%d lines, %d staff) through the gateway:\n",
                kOperations, kOperations + kSecondLines, kStaff);
    // The aim is only printed; missing it does not change the exit code.
    std::printf(
        "  calculateTargetProgress: median %lld ms over %d runs (aim: at most 100 ms); %lld pieces, %zu staff entries\n",
        throughGateway, kRuns, static_cast<long long>(result.totalActualPieces()), result.staffProgress.size());

    // Reads the month's operations without any counting. Both bounds are inclusive and failures
    // are left out, so 3,750 of the 5,000 operations match.
    const auto periodRead = [&](const QString &select) {
        return kt::runTask(client->from(u"operations"_s)
                               .select(select)
                               .eq(u"company_id"_s, companyId)
                               .eq(u"store_id"_s, tenant.storeId)
                               .neq(u"status"_s, u"failure"_s)
                               .gte(u"created_at"_s, targetBoundText(march.startDay))
                               .lte(u"created_at"_s, targetBoundText(march.endDay))
                               .execute())
            .rows();
    };
    // Declared outside the timed step so that the rows of the last read remain for the counting
    // below.
    QJsonArray rows;
    const long long readAlone = medianMs([&] { rows = periodRead(TargetProgressService::kOperationsSelect); });
    std::printf("  the read alone: median %lld ms\n", readAlone);
    // Both calls are static and work on rows already in memory, so no request is part of this
    // time. Nanoseconds are divided by 1,000 to print microseconds: 850,000 becomes 850.
    const double counting = static_cast<double>(medianNs([&] {
                                result = TargetProgressService::progressOf(
                                    march, TargetProgressService::aggregateOperationCounts(rows), now);
                            })) /
                            1000.0;
    std::printf("  counting and pacing alone over the %lld operations read: median %.0f us\n",
                static_cast<long long>(rows.size()), counting);

    // The list page's holder, as a change event reloads it: the targets, then their progress in one read.
    TargetListCubit list(TargetListSources{.companyId = [companyId] { return std::optional(companyId); },
                                           .targetsOf =
                                               [&targets](std::optional<QString> storeId) {
                                                   // The repository and the service are captured by
                                                   // reference; they are declared before the holder and
                                                   // so outlive it.
                                                   return targets.getStoreTargets(std::move(storeId));
                                               },
                                           .progressOfEach =
                                               [&progress](std::vector<TargetModel> chosen, QDateTime at) {
                                                   return progress.calculateTargetsProgress(std::move(chosen), at);
                                               },
                                           .deleteTarget = {},
                                           .changeStreams = {}},
                         std::make_shared<ManualClock>(now));
    // This first load names the store and happens before the counter is read, so it is in neither
    // the time nor the request count.
    kt::runTask(list.loadTargets(tenant.storeId));
    const int requestsBefore = relay.requestCount();
    const long long reload = medianMs([&] { kt::runTask(list.loadTargets()); });
    // medianMs runs its step exactly kRuns times, so dividing by kRuns gives requests per reload:
    // 14 requests over 7 runs print as 2. The division drops a remainder, so 15 would print as 2
    // as well.
    std::printf("  target list of %zu targets reloaded by its holder with their progress: median %lld ms, %d requests "
                "per reload, %lld progresses\n",
                list.state().rows.size(), reload, (relay.requestCount() - requestsBefore) / kRuns,
                static_cast<long long>(list.state().progressMap.size()));
    return 0;
}
