/*
 * Checks over the real stack that a saved ticket reaches the recent-tickets card of another client
 * of the same shop, and that another company's tickets do not. The cards share one manual clock,
 * so a change shows in steps: the live event leaves a reload pending, the test advances the clock
 * by kCoalesceDelay, and the card then reads its rows again. Each test first lets the reload
 * caused by the feed's opening snapshot pass, because it could be mistaken for the one that a
 * later save causes.
 */
#include "core/time/manual_clock.h"
#include "features/home/blocs/dashboard_store_ticket_list_cubit.h"
#include "tickets_on_stack.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::runTask;
using testing::waitUntil;

// Reduces tickets to their request texts in the order given, so a comparison checks the order of
// the rows as well as their content.
QStringList requestsOf(const std::vector<TicketModel> &tickets)
{
    QStringList requests;
    for (const TicketModel &ticket : tickets)
        requests.append(ticket.request);
    return requests;
}

// The recent-tickets card of a second workstation of the same shop, and of another company beside it.
// Their clocks stand still, so whatever reaches the cards came through the store's live feed.
class TicketCardOnTwoWorkstations : public testing::TicketsOnStack
{
protected:
    void SetUp() override
    {
        TicketsOnStack::SetUp();
        if (noStack())
            return;
        const auto client = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password);
        // These lambdas read the fixture's ids when the repository asks for them, not when it is
        // built.
        m_counter = repositoryFor(
            client, [this] { return m_companyId; }, [this] { return m_storeId; });
        m_theirs = m_admin->createTenant(u"ticket-card-other"_s);
        const auto theirClient = testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password);
        m_theirTickets = repositoryFor(
            theirClient, [this] { return std::optional(m_theirs.companyId); },
            [this] { return std::optional(m_theirs.storeId); });
    }

    // Returns a card that has finished its first read, so an empty list means no rows were found
    // rather than not read yet. The wait uses EXPECT because ASSERT cannot be used in a function
    // that returns a value; after a timeout the card is still returned.
    [[nodiscard]] std::unique_ptr<DashboardStoreTicketListCubit>
    cardOf(std::shared_ptr<TicketRepository> tickets, const QString &companyId, const QString &storeId) const
    {
        auto card = std::make_unique<DashboardStoreTicketListCubit>(
            DashboardStoreTicketListCubit::over(std::move(tickets), companyId, storeId), m_clock);
        card->startListening();
        EXPECT_TRUE(waitUntil([&card] { return card->state().status == ListStatus::ready; }));
        return card;
    }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::shared_ptr<TicketRepository> m_counter;
    testing::TestTenant m_theirs;
    std::shared_ptr<TicketRepository> m_theirTickets;
};

TEST_F(TicketCardOnTwoWorkstations, ATicketSavedOnOneShowsOnTheOthersCardBeforeTheTimer)
{
    // Dated a minute back so that the ticket saved later sorts above it.
    addRow(u"Prima"_s, QDateTime::currentDateTime().addSecs(-60), m_tenant.storeId);
    const auto card = cardOf(m_counter, m_tenant.companyId, m_tenant.storeId);
    EXPECT_EQ(requestsOf(card->state().rows), QStringList{u"Prima"_s});
    // The feed's first snapshot asks for a read of its own: let it pass before the save.
    if (waitUntil([&card] { return card->isReloadPending(); }, std::chrono::seconds(2))) {
        m_clock->advance(DashboardStoreTicketListCubit::kCoalesceDelay);
        ASSERT_TRUE(waitUntil([&card] { return !card->isReloadPending(); }));
    }

    stored(draft(u"Nuovo dal banco"_s));
    // The clock has not moved since the save, so a pending reload here comes from the live feed
    // and not from a timer.
    ASSERT_TRUE(waitUntil([&card] { return card->isReloadPending(); }));
    m_clock->advance(DashboardStoreTicketListCubit::kCoalesceDelay);
    ASSERT_TRUE(waitUntil([&card] { return card->state().rows.size() == 2; }));
    EXPECT_EQ(requestsOf(card->state().rows), (QStringList{u"Nuovo dal banco"_s, u"Prima"_s}));
    EXPECT_TRUE(card->isRefreshing());
}

TEST_F(TicketCardOnTwoWorkstations, AnotherCompanysTicketsAndEventsNeverReachTheCard)
{
    addRow(u"Nostro"_s, QDateTime::currentDateTime().addSecs(-60), m_tenant.storeId);
    const auto ours = cardOf(m_counter, m_tenant.companyId, m_tenant.storeId);
    // Their card pointed at our store and company reads nothing of ours.
    const auto prying = cardOf(m_theirTickets, m_tenant.companyId, m_tenant.storeId);
    EXPECT_TRUE(prying->state().rows.empty());
    (void)waitUntil([&] { return ours->isReloadPending() || prying->isReloadPending(); }, std::chrono::seconds(1));
    // One advance serves both cards, as they share the clock. The waits around it ignore their
    // results because they only clear early reloads.
    m_clock->advance(DashboardStoreTicketListCubit::kCoalesceDelay);
    (void)waitUntil([&] { return !ours->isReloadPending() && ours->state().rows.size() == 1; });

    TicketModel theirs = TicketModel::empty;
    theirs.companyId = m_theirs.companyId;
    theirs.storeId = m_theirs.storeId;
    theirs.createdById = m_theirs.staffId;
    theirs.request = u"Loro"_s;
    // Their ticket is stored before ours, so it already exists when our card reads again and would
    // show up if the read let it through.
    runTask(m_theirTickets->insertTicket(theirs));
    stored(draft(u"Nuovo nostro"_s));
    ASSERT_TRUE(waitUntil([&ours] { return ours->isReloadPending(); }));
    m_clock->advance(DashboardStoreTicketListCubit::kCoalesceDelay);
    // The two rows are "Nostro" and "Nuovo nostro". The count alone could also be met by a foreign
    // row, hence the check by text that follows.
    ASSERT_TRUE(waitUntil([&ours] { return ours->state().rows.size() == 2; }));
    EXPECT_FALSE(requestsOf(ours->state().rows).contains(u"Loro"_s));
    EXPECT_TRUE(prying->state().rows.empty());
}

} // namespace
} // namespace korvan
