// Prints what the dashboard costs a busy store: 5,000 operations this month (with call-backs and expiring
// lines), 500 tickets, 200 tasks and 300 notes. The time from starting the home page's holders to every card
// filled, and the backend requests of that start, of one idle minute and of one operation save.

#include "core/time/manual_clock.h"
#include "features/home/blocs/dashboard_daily_ricontatti_cubit.h"
#include "features/home/blocs/dashboard_expiring_contracts_cubit.h"
#include "features/home/blocs/dashboard_note_list_cubit.h"
#include "features/home/blocs/dashboard_store_operation_list_cubit.h"
#include "features/home/blocs/dashboard_store_ticket_list_cubit.h"
#include "features/home/blocs/dashboard_task_list_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/notes/data/notes_repository.h"
#include "features/operations/data/operations_repository.h"
#include "features/targets/blocs/dashboard_target_progress_cubit.h"
#include "features/targets/data/targets_repository.h"
#include "features/targets/services/target_progress_service.h"
#include "features/tasks/data/tasks_repository.h"
#include "features/tickets/data/ticket_repository.h"
#include "loopback_proxy.h"
#include "seeded_tenant.h"
#include "stack_testing.h"

#include <supabase/client.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

using namespace korvan;
using namespace Qt::Literals::StringLiterals;
namespace kt = korvan::testing;

constexpr int kOperations = 5000;
constexpr int kTickets = 500;
constexpr int kTasks = 200;
constexpr int kNotes = 300;

// Writes the store's rows in dependency order: details are selected from the operations just
// inserted, and assignments from the tasks.
void fillStore(kt::SuperuserSession &database, const kt::TestTenant &tenant)
{
    // Stamps spread over this month; the backend's own stamping is off for this session only.
    database.query("set session_replication_role = replica");
    // Operations lie four minutes apart going back from now, 5000 of them covering 20000 minutes,
    // or almost 14 days. Earlier in the month than that, `greatest` piles the remainder on the
    // month's first instant instead of letting them fall into the previous month. Every third one
    // is flagged for the dashboard, 1666 in all.
    database.query("insert into public.operations (company_id, store_id, staff_id, status, show_in_dashboard, "
                   "created_at) select $1::uuid, $2::uuid, $3::uuid, 'success', n % 3 = 0, "
                   "greatest(date_trunc('month', now()), now() - n * interval '4 minutes') "
                   "from generate_series(1, $4::int) n",
                   {tenant.companyId, tenant.storeId, tenant.staffId, QString::number(kOperations)});
    // Gives each operation one line, numbered r by creation time. The type index 1 + r % 5 stays
    // within the array's five entries: r = 1 picks 'al' and r = 2 'ricontatto', so each type gets
    // 1000 lines. Every seventh line, 714 in all, has an expiry 0 to 89 days ahead; the others get
    // null, as the case has no else.
    database.query(
        "insert into public.operation_details (id, operation_id, company_id, type, quantity, expiration_date) "
        "select gen_random_uuid(), o.id, o.company_id, "
        "(array['mnp','al','ricontatto','energy','fin'])[1 + o.r % 5], 1, "
        "case when o.r % 7 = 0 then localtimestamp + (o.r % 90) * interval '1 day' end "
        "from (select id, company_id, row_number() over (order by created_at) r from public.operations "
        "where company_id = $1::uuid) o",
        {tenant.companyId});
    // One ticket an hour going back from now, so the oldest is nearly 21 days old.
    database.query("insert into public.tickets (company_id, store_id, request, created_at) "
                   "select $1::uuid, $2::uuid, 'Riparazione ' || n, now() - n * interval '1 hour' "
                   "from generate_series(1, $3::int) n",
                   {tenant.companyId, tenant.storeId, QString::number(kTickets)});
    // Statuses rotate with n: 1 is in progress, 2 completed, 3 open. That leaves 66 open, 67 in
    // progress and 67 completed. Due dates are all in the future, the last one 200 hours ahead.
    database.query("insert into public.tasks (company_id, title, assigned_to_ids, created_by_id, status, due_date) "
                   "select $1::uuid, 'Attività ' || n, array[$2::uuid], $2::uuid, "
                   "(array['open','in_progress','completed'])[1 + n % 3], now() + n * interval '1 hour' "
                   "from generate_series(1, $3::int) n",
                   {tenant.companyId, tenant.staffId, QString::number(kTasks)});
    // The assignee is recorded in the task's own array and in this table too; the two must name
    // the same person.
    database.query("insert into public.task_assignments (task_id, staff_id, company_id) "
                   "select id, $2::uuid, company_id from public.tasks where company_id = $1::uuid",
                   {tenant.companyId, tenant.staffId});
    // All notes belong to the one staff member, and the even half are shared with everybody.
    database.query("insert into public.notes (company_id, created_by, title, content, is_shared_all, updated_at) "
                   "select $1::uuid, $2::uuid, 'Nota ' || n, 'Testo', n % 2 = 0, localtimestamp "
                   "from generate_series(1, $3::int) n",
                   {tenant.companyId, tenant.staffId, QString::number(kNotes)});
    // Puts triggers back to work for whatever else this session runs.
    database.query("set session_replication_role = origin");
    // Refreshes the planner's statistics after the bulk inserts; otherwise the timings could
    // reflect plans made for nearly empty tables.
    for (const char *table : {"operations", "operation_details", "tickets", "tasks", "task_assignments", "notes"})
        database.query(QByteArray("analyze public.") + table);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QString why;
    const std::optional<kt::StackFacts> facts = kt::findStack(&why);
    // Without a local stack there is nothing to measure, which counts as a skip and not as a
    // failure.
    if (!facts) {
        std::printf("dashboard: skipped, %s\n", qPrintable(why));
        return 0;
    }
    const kt::TestTenant tenant = kt::seedTenant(*facts, u"dashboardbench"_s, fillStore).tenant;

    // The client signs in and works through this relay, so the requests of all the repositories
    // built on it are counted in one place. Seeding does not use this client.
    kt::LoopbackProxy relay(facts->baseUrl());
    const auto client = kt::signedInClient(*facts, tenant.user.email, tenant.user.password, relay.url());
    const QString company = tenant.companyId;
    const QString store = tenant.storeId;
    const QString staff = tenant.staffId;
    // Time for the cards moves only when this clock is advanced. It starts at the present so that
    // 'today' and 'this month' agree with the stamps the database took from now().
    const auto clock = std::make_shared<ManualClock>();
    clock->setNow(QDateTime::currentDateTime());
    auto operations = std::make_shared<OperationsRepository>(client);
    auto tickets = std::make_shared<TicketRepository>(
        client, nullptr, [company] { return std::optional(company); }, [store] { return std::optional(store); });
    auto tasks = std::make_shared<TasksRepository>(client);
    auto notes = std::make_shared<NotesRepository>(
        client, [company] { return std::optional(company); }, [staff] { return std::optional(staff); }, clock);
    auto targets = std::make_shared<TargetsRepository>(client, [company] { return std::optional(company); });
    auto progress = std::make_shared<TargetProgressService>(client, clock);

    // The seven cubits share one client and one clock. They are built before the request count and
    // the stopwatch start, so the opening figure begins with startListening.
    DashboardTargetProgressCubit target(DashboardTargetSources::over(targets, operations, progress), clock, company,
                                        staff, store);
    DashboardDailyRicontattiCubit callBacks(
        DashboardRicontattiSources::over(operations, std::make_shared<StaffRepository>(client)), clock, company, store);
    DashboardStoreOperationListCubit latest(DashboardStoreOperationListCubit::over(operations, company, store), clock);
    DashboardStoreTicketListCubit recent(DashboardStoreTicketListCubit::over(tickets, company, store), clock);
    DashboardExpiringContractsCubit expiring(DashboardExpiringContractsCubit::over(operations, company, store), clock);
    DashboardTaskListCubit mine(DashboardTaskListCubit::over(tasks, company, staff), clock);
    DashboardNoteListCubit board(DashboardNoteListCubit::over(notes, company, staff), clock);

    // The opening is over when all seven cards are. The target card has a status type of its own,
    // and its noTarget counts as filled because fillStore writes no targets: waiting for success
    // alone could run into the time limit.
    const auto filled = [&] {
        const auto done = [](ListStatus s) { return s == ListStatus::ready; };
        return (target.state().status == DashboardTargetProgressStatus::success ||
                target.state().status == DashboardTargetProgressStatus::noTarget) &&
               callBacks.state().status == ListStatus::ready && done(latest.state().status) &&
               done(recent.state().status) && done(expiring.state().status) && done(mine.state().status) &&
               done(board.state().status);
    };
    // Taken after the sign-in, whose requests therefore stay out of the figure.
    const int beforeStart = relay.requestCount();
    QElapsedTimer elapsed;
    elapsed.start();
    target.startListening();
    callBacks.startListening();
    latest.startListening();
    recent.startListening();
    expiring.startListening();
    mine.startListening();
    board.startListening();
    // The cards load side by side, so the time measured is that of the slowest one, not a sum.
    // Giving up after a minute ends the program with a failure and no figures.
    if (!kt::waitUntil(filled, std::chrono::seconds(60))) {
        std::printf("dashboard: the cards did not fill within a minute\n");
        return 1;
    }
    // Read before the pauses below, which would otherwise add seconds to it.
    const qint64 toFilled = elapsed.elapsed();
    // The live feeds answer their first snapshots with a read of their own, half a second later.
    kt::waitUntil([] { return false; }, std::chrono::seconds(2));
    // Two kinds of time are at work: the real pause before this lets the feeds' snapshots come in,
    // and the step on the manual clock then lets the half-second delay run out. The second real
    // pause leaves time for the resulting reads to pass the relay.
    clock->advance(std::chrono::milliseconds(500));
    kt::waitUntil([] { return false; }, std::chrono::seconds(2));
    const int perStart = relay.requestCount() - beforeStart;

    const int beforeIdle = relay.requestCount();
    // A minute goes by on the manual clock in sixty steps of a second, without waiting a real one.
    // The condition that is never true turns the wait after it into a plain three-second pause,
    // for requests set off by the steps to be counted.
    for (int second = 0; second < 60; ++second)
        clock->advance(std::chrono::seconds(1));
    kt::waitUntil([] { return false; }, std::chrono::seconds(3));
    const int perIdleMinute = relay.requestCount() - beforeIdle;

    // Works on a copy, so the card's own state is unchanged by the edit and learns of it only
    // through the backend. The list must hold a row here, which the seeded operations are there to
    // provide.
    OperationModel saved = latest.state().rows.front();
    saved.note = u"Aggiornata dal banco"_s;
    const int beforeSave = relay.requestCount();
    kt::runTask(operations->updateOperation(saved));
    // Read as soon as the save has finished, to tell its own requests from those the cards make
    // afterwards.
    const int ofTheSave = relay.requestCount() - beforeSave;
    kt::waitUntil([] { return false; }, std::chrono::seconds(1));
    // Same pattern as after the start: a real second for news of the change to arrive, then the
    // half-second delay on the manual clock, then real time for the reads.
    clock->advance(std::chrono::milliseconds(500));
    kt::waitUntil([] { return false; }, std::chrono::seconds(3));
    // With a count of 40 before the save, 41 just after it and 46 at the end, the save itself made
    // 1 request and the cards 5.
    const int perSave = relay.requestCount() - beforeSave - ofTheSave;

    std::printf("dashboard, a store with %d operations this month, %d tickets, %d tasks, %d notes:\n", kOperations,
                kTickets, kTasks, kNotes);
    std::printf("  opening home to all seven cards filled: %lld ms\n", static_cast<long long>(toFilled));
    // The call-backs card is reported by its two totals, the other lists by the rows they hold;
    // these show how much data the time above was spent on.
    std::printf("  cards hold: %zu latest operations, %d call-backs today (%d this month), %zu tickets, %zu "
                "expiring, %zu tasks, %zu notes\n",
                latest.state().rows.size(), callBacks.state().totalRicontattiToday,
                callBacks.state().totalRicontattiMonth, recent.state().rows.size(), expiring.state().rows.size(),
                mine.state().rows.size(), board.state().rows.size());
    std::printf("  backend requests per start: %d (feeds' first snapshots included)\n", perStart);
    std::printf("  backend requests per idle minute: %d\n", perIdleMinute);
    std::printf("  backend requests the cards make after one operation save: %d (the save itself: %d)\n", perSave,
                ofTheSave);
    return 0;
}
