// The dashboard's cards while the backend is away: each keeps what it shows or says why it cannot read,
// nothing ends the program, and the next reads after the backend returns fill them again.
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

#include "loopback_proxy.h"
#include "tickets_on_stack.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using testing::LoopbackProxy;
using testing::runTask;
using testing::waitUntil;

// A shop with a ticket, a task and a shared note, whose dashboard holders read through a relay that can
// stop answering; the holders' clock stands still unless the test moves it.
class DashboardOutage : public testing::TicketsOnStack
{
protected:
    // Seeds the shop through m_client first, and only then builds the relay and the seven cards,
    // so the relay plays no part in the seeding. Without a stack it returns early and leaves the
    // card pointers null, which TearDown relies on.
    void SetUp() override
    {
        TicketsOnStack::SetUp();
        if (noStack())
            return;
        const QString company = m_tenant.companyId;
        const QString store = m_tenant.storeId;
        const QString staff = m_tenant.staffId;
        // One ticket, one task and one note are added here, and nothing for operations, contracts
        // or targets. The row counts in allFilled and allFailedKeepingContent follow from this, so
        // a new seed has to be matched there.
        addRow(u"Schermo rotto"_s, QDateTime::currentDateTime().addSecs(-60), store);
        TaskModel task;
        task.title = u"Chiamare il fornitore"_s;
        task.storeId = store;
        (void)runTask(TasksRepository(m_client).createTask(task, {staff}, {}, staff));
        NoteModel note = NoteModel::empty(company, staff);
        note.title = u"Promemoria"_s;
        note.isSharedAll = true;
        (void)runTask(notesOver(m_client)->saveNote(note));

        // The relay has to exist before the client, which is given its address in place of the
        // stack's.
        m_proxy = std::make_unique<LoopbackProxy>(m_stack.baseUrl());
        supabase::ClientOptions options;
        // Shorter than the 2 s delay of the "no answer" outage, so a held request gives up after
        // 400 ms and the card fails. With a limit above 2 s the late answer would still arrive and
        // no error would show.
        options.requestTimeout = 400ms;
        // A dropped live feed tries again after 100 ms, so it can come back soon after the relay
        // accepts connections again.
        options.realtime.reconnectDelays = {100ms};
        // This one client serves all the repositories behind the cards, so a single change at the
        // relay cuts off all seven together.
        const auto relayed =
            testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password, m_proxy->url(), options);
        // Shared by the operations, expiring contracts, call-backs and target cards, and kept as a
        // member so that everythingRereads can raise its change signal.
        m_operationsRepository = std::make_shared<OperationsRepository>(relayed);
        m_ticketsRepository = repositoryFor(
            relayed, [company] { return std::optional(company); }, [store] { return std::optional(store); });
        m_operations = std::make_shared<DashboardStoreOperationListCubit>(
            DashboardStoreOperationListCubit::over(m_operationsRepository, company, store), m_clock);
        m_tickets = std::make_shared<DashboardStoreTicketListCubit>(
            DashboardStoreTicketListCubit::over(m_ticketsRepository, company, store), m_clock);
        m_expiring = std::make_shared<DashboardExpiringContractsCubit>(
            DashboardExpiringContractsCubit::over(m_operationsRepository, company, store), m_clock);
        m_tasks = std::make_shared<DashboardTaskListCubit>(
            DashboardTaskListCubit::over(std::make_shared<TasksRepository>(relayed), company, staff), m_clock);
        m_notes = std::make_shared<DashboardNoteListCubit>(
            DashboardNoteListCubit::over(notesOver(relayed), company, staff), m_clock);
        m_callBacks = std::make_shared<DashboardDailyRicontattiCubit>(
            DashboardRicontattiSources::over(m_operationsRepository, std::make_shared<StaffRepository>(relayed)),
            m_clock, company, store);
        m_target = std::make_shared<DashboardTargetProgressCubit>(
            DashboardTargetSources::over(
                std::make_shared<TargetsRepository>(relayed, [company] { return std::optional(company); }),
                m_operationsRepository, std::make_shared<TargetProgressService>(relayed, m_clock)),
            m_clock, company, staff, store);
    }

    void TearDown() override
    {
        // The cards are built together in SetUp, so a null m_operations means it stopped early and
        // there is nothing to close.
        if (m_operations) {
            m_operations->close();
            m_tickets->close();
            m_expiring->close();
            m_tasks->close();
            m_notes->close();
            m_callBacks->close();
            m_target->close();
        }
        TicketsOnStack::TearDown();
    }

    std::shared_ptr<NotesRepository> notesOver(std::shared_ptr<supabase::Client> client) const
    {
        // The ids are copied into the lambdas, so the repository can keep asking for them without
        // reaching back into the fixture.
        const QString company = m_tenant.companyId;
        const QString staff = m_tenant.staffId;
        return std::make_shared<NotesRepository>(
            std::move(client), [company] { return std::optional(company); }, [staff] { return std::optional(staff); });
    }

    void startAll() const
    {
        m_operations->startListening();
        m_tickets->startListening();
        m_expiring->startListening();
        m_tasks->startListening();
        m_notes->startListening();
        m_callBacks->startListening();
        m_target->startListening();
    }

    // Every card has read, and the seeded rows are on theirs.
    [[nodiscard]] bool allFilled() const
    {
        // Operations and expiring contracts are judged by status alone, as SetUp adds no rows for
        // them. With no target seeded, the target card settles on noTarget rather than on a ready
        // state.
        return m_operations->state().status == ListStatus::ready && m_expiring->state().status == ListStatus::ready &&
               m_tickets->state().status == ListStatus::ready && m_tickets->state().rows.size() == 1 &&
               m_tasks->state().status == ListStatus::ready && m_tasks->state().rows.size() == 1 &&
               m_notes->state().status == ListStatus::ready && m_notes->state().rows.size() == 1 &&
               m_callBacks->state().status == ListStatus::ready &&
               m_target->state().status == DashboardTargetProgressStatus::noTarget;
    }

    // Status and row count of each card, for a failure's message.
    [[nodiscard]] std::string shown() const
    {
        // The status is printed as its enum number: a tickets card with status 2 and one row reads
        // "tickets 2/1".
        const auto of = [](const auto &state) {
            return std::to_string(int(state.status)) + "/" + std::to_string(state.rows.size()) + " ";
        };
        return "operations " + of(m_operations->state()) + "expiring " + of(m_expiring->state()) + "tickets " +
               of(m_tickets->state()) + "tasks " + of(m_tasks->state()) + "notes " + of(m_notes->state()) +
               "call-backs " + std::to_string(int(m_callBacks->state().status)) + " target " +
               std::to_string(int(m_target->state().status));
    }

    // Fits the five cards whose state has status, error and rows. The call-backs and target states
    // carry an errorMessage instead, so allFailedKeepingContent checks those two by hand.
    template<typename State>
    static bool failedKeeping(const State &state, std::size_t items)
    {
        return state.status == ListStatus::error && !state.error.isEmpty() && state.rows.size() == items;
    }

    // Every card says why it could not read and still shows what it had.
    [[nodiscard]] bool allFailedKeepingContent() const
    {
        // The call-backs are compared with m_callBackSummaries, so the test must have stored those
        // after the first fill and before it calls this.
        return failedKeeping(m_operations->state(), 0) && failedKeeping(m_expiring->state(), 0) &&
               failedKeeping(m_tickets->state(), 1) && failedKeeping(m_tasks->state(), 1) &&
               failedKeeping(m_notes->state(), 1) && m_callBacks->state().status == ListStatus::error &&
               m_callBacks->state().errorMessage && m_callBacks->state().summaries == m_callBackSummaries &&
               m_target->state().status == DashboardTargetProgressStatus::failure && m_target->state().errorMessage;
    }

    // The longest timer's tick and the operations' and tickets' change events; on resume the cards fed by realtime
    // alone read as well, as after the page comes back.
    void everythingRereads(bool resume) const
    {
        m_clock->advance(DashboardTargetProgressCubit::kRefreshInterval);
        Q_EMIT m_operationsRepository->onOperationsChanged();
        Q_EMIT m_ticketsRepository->onTicketsChanged();
        // A change event does not read at once but leaves a read waiting for this delay on the
        // manual clock. The advance must therefore follow the signals, or those reads would stay
        // pending.
        m_clock->advance(DashboardStoreOperationListCubit::kCoalesceDelay);
        // On recovery this is false: the tasks and notes cards must then read again without a new
        // startListening from the test, or allFilled does not come true.
        if (resume) {
            m_tasks->startListening();
            m_notes->startListening();
        }
    }

    // Shared by the seven cards and the target progress service, so one advance moves the time for
    // all of them.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    // Declared before the repositories and cards and so destroyed after them, since members go in
    // reverse order.
    std::unique_ptr<LoopbackProxy> m_proxy;
    std::shared_ptr<OperationsRepository> m_operationsRepository;
    std::shared_ptr<TicketRepository> m_ticketsRepository;
    std::shared_ptr<DashboardStoreOperationListCubit> m_operations;
    std::shared_ptr<DashboardStoreTicketListCubit> m_tickets;
    std::shared_ptr<DashboardExpiringContractsCubit> m_expiring;
    std::shared_ptr<DashboardTaskListCubit> m_tasks;
    std::shared_ptr<DashboardNoteListCubit> m_notes;
    std::shared_ptr<DashboardDailyRicontattiCubit> m_callBacks;
    std::shared_ptr<DashboardTargetProgressCubit> m_target;
    std::vector<StaffDailyRicontattiSummary> m_callBackSummaries;
};

// How the backend goes away: with its live feeds, or answering nothing or only failures.
struct Outage
{
    const char *name;
    // Changes the relay alone. The test ends an outage by clearing the rules and the refusal, so a
    // new kind of outage has to be one that those two calls undo.
    std::function<void(LoopbackProxy &)> begin;
};

TEST_F(DashboardOutage, CardsKeepTheirContentOrSayWhyAndRecoverWhenTheBackendReturns)
{
    startAll();
    // The first fill must be complete before an outage starts, or the cards would have no content
    // to keep and the summaries stored next would not be a valid reference.
    ASSERT_TRUE(waitUntil([this] { return allFilled(); }));
    m_callBackSummaries = m_callBacks->state().summaries;

    // Turns one rule into a begin function that applies it to every request, whatever the two
    // string arguments are. The rule is captured by value at both levels because the lambdas
    // outlive the parameter.
    const auto always = [](LoopbackProxy::Rule rule) {
        return
            [rule](LoopbackProxy &proxy) { proxy.setRules([rule](const QString &, const QString &) { return rule; }); };
    };
    const std::vector<Outage> outages{
        {"connection refused", [](LoopbackProxy &proxy) { proxy.setRefusing(true); }},
        {"no answer", always({.delay = 2s})},
        {"server fault", always({.failWithStatus = 503})},
    };
    // The same cards go through the three outages in turn. Each round starts from the filled state
    // that the one before had to reach, so an error seen in it is its own. A failed ASSERT ends
    // the test and skips the remaining outages.
    for (const Outage &outage : outages) {
        SCOPED_TRACE(outage.name);
        outage.begin(*m_proxy);
        // The cards' clock stands still, so the test has to prompt the reads that are meant to
        // fail.
        everythingRereads(true);
        ASSERT_TRUE(waitUntil([this] { return allFailedKeepingContent(); })) << shown();

        // Both settings are reset whichever outage ran, and before the next rereads, which would
        // otherwise fail again.
        m_proxy->setRules({});
        m_proxy->setRefusing(false);
        everythingRereads(false);
        ASSERT_TRUE(waitUntil([this] { return allFilled(); })) << shown();
        // allFilled looks only at the status of the call-backs card, so its content is compared
        // here.
        EXPECT_EQ(m_callBacks->state().summaries, m_callBackSummaries);
    }
}

} // namespace
} // namespace korvan
