/*
 * Checks the ticket list's state logic against a fake store, with no widgets involved. A test
 * fills the fake, and the holder it builds starts the first page load by itself. The test then
 * changes filters, selection or tickets, lets the answers come in, and compares the holder's state
 * with the calls the fake recorded. Loads finish later than the call that starts them, so state
 * that depends on an answer is read only after a wait.
 */
#include "features/tickets/blocs/ticket_list_cubit.h"

#include "fake_ticket_list.h"
#include "holder_test_support.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::FakeTicketList;
using testing::listedTicket;
using testing::listedTickets;
using testing::settle;

// Keeps the order of the tickets and puts an empty string where an id is missing, so the result
// has as many entries as the input and a comparison also checks count and order.
QStringList idsOf(const std::vector<TicketModel> &tickets)
{
    QStringList ids;
    for (const TicketModel &ticket : tickets)
        ids.append(ticket.id.value_or(QString()));
    return ids;
}

// A page shorter than twenty proves the end of the list. A full page does not, so one more request
// has to come back empty before loading stops.
TEST(TicketListCubit, PagesOfTwentyStopAtTheFirstShortPageAndAFullLastPageNeedsOneEmptyAnswer)
{
    struct Case
    {
        int stored;
        std::vector<int> offsetsAsked;
    };
    // With 45 tickets the offsets 0 and 20 bring full pages and 40 brings five, which ends it.
    // With exactly 20 the first page is full, so offset 20 is asked too and returns nothing.
    for (const Case &c : {Case{5, {0}}, Case{20, {0, 20}}, Case{45, {0, 20, 40}}}) {
        FakeTicketList fake;
        fake.stored = listedTickets(c.stored);
        auto holder = fake.holder();
        // Five further loads are more than any case needs. With 45 tickets two of them fetch pages
        // and the other three must ask nothing, or extra offsets would show up below.
        for (int more = 0; more < 5; ++more) {
            ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
            (void)holder->loadTickets();
        }
        ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
        std::vector<int> offsets;
        for (const auto &fetch : fake.fetches)
            offsets.push_back(fetch.offset);
        EXPECT_EQ(offsets, c.offsetsAsked) << c.stored;
        EXPECT_EQ(int(holder->state().tickets.size()), c.stored);
        EXPECT_TRUE(holder->state().hasReachedMax);
    }
}

TEST(TicketListCubit, ARefreshStartedDuringAPageLoadWinsAndTheLateAnswersAreDropped)
{
    FakeTicketList fake;
    // Answers now wait for the test, which gives them by request number, counted from 0 in the
    // order asked. This allows them to arrive out of order.
    fake.byHand = true;
    auto holder = fake.holder();
    // A full page is needed here: a shorter one would mark the end of the list, and the next load
    // would ask nothing.
    fake.pages.resolve(0, listedTickets(20));
    ASSERT_TRUE(settle([&] { return holder->state().tickets.size() == 20; }));
    (void)holder->loadTickets();
    (void)holder->loadTickets(true);
    EXPECT_TRUE(holder->state().tickets.empty()) << "a refresh shows the wheel in place of the list";
    // Request 0 was the first page, 1 is the next page and 2 is the refresh.
    ASSERT_EQ(fake.pages.asked(), 3);
    // The newest request is answered first, and the older page load only after the refresh is
    // complete.
    fake.pages.resolve(2, listedTickets(3, u"r"_s));
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    fake.pages.resolve(1, listedTickets(20, u"late"_s));
    // A dropped answer changes no state that could be waited for, so the late page is just given
    // time to arrive. Had it been accepted, its tickets would appear next to r0 to r2.
    testing::letAnswersArrive();
    EXPECT_EQ(idsOf(holder->state().tickets), (QStringList{u"r0"_s, u"r1"_s, u"r2"_s}));

    // A late failure is dropped as well; the newest one is shown and keeps the tickets.
    (void)holder->loadTickets(true);
    (void)holder->loadTickets(true);
    // Requests 3 and 4 are the two refreshes above. The older one fails first, and its text must
    // not be the one that ends up in the state.
    fake.pages.fail(3, std::make_exception_ptr(std::runtime_error("vecchia")));
    fake.pages.fail(4, std::make_exception_ptr(std::runtime_error("rete assente")));
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    EXPECT_EQ(holder->state().errorMessage, u"rete assente"_s);
}

TEST(TicketListCubit, FiltersReloadFromTheFirstPageAndEveryChangeEventRefreshes)
{
    FakeTicketList fake;
    fake.stored = listedTickets(3);
    auto holder = fake.holder();
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    holder->updateFilters({.searchTerm = u"rossi"_s});
    // Fields left unset in an update keep their value: this call names only the status, yet the
    // last fetch still carries the search for rossi.
    holder->updateFilters({.statusFilter = TicketStatus::ready});
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    EXPECT_EQ(fake.fetches.back().search, u"rossi"_s);
    EXPECT_EQ(fake.fetches.back().status, TicketStatus::ready);
    EXPECT_TRUE(holder->state().hasActiveFilters());
    holder->updateFilters({.searchTerm = u"x"_s, .clearSearch = true});
    EXPECT_FALSE(holder->state().searchTerm.has_value()) << "the clear flag wins over the value";
    holder->updateFilters({.searchTerm = u"   "_s, .clearStatus = true});
    EXPECT_FALSE(holder->state().hasActiveFilters()) << "a search of blanks is no filter";
    holder->updateFilters({.statusFilter = TicketStatus::open});
    holder->resetFilters();
    EXPECT_FALSE(holder->state().searchTerm || holder->state().statusFilter);
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));

    // Counted after the reload has settled, so the difference below comes from the change event
    // alone.
    const std::size_t before = fake.fetches.size();
    ASSERT_TRUE(fake.changed);
    // The test plays the change event itself. One more fetch at offset 0 shows a refresh from the
    // first page, not a load of the next one.
    fake.changed();
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    EXPECT_EQ(fake.fetches.size(), before + 1);
    EXPECT_EQ(fake.fetches.back().offset, 0);
}

// The selection is kept apart from the loaded pages and in the order of selecting, which is why t2
// comes before t0 after the reload.
TEST(TicketListCubit, SelectionTogglesByValueAndSurvivesReloadsAndFilters)
{
    FakeTicketList fake;
    fake.stored = listedTickets(3);
    auto holder = fake.holder();
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    holder->toggleTicketSelection(fake.stored[2]);
    holder->toggleTicketSelection(fake.stored[0]);
    holder->updateFilters({.statusFilter = TicketStatus::closed});
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    EXPECT_EQ(idsOf(holder->state().selectedTickets), (QStringList{u"t2"_s, u"t0"_s}));
    // The ticket passed in comes from the fake's store, not from the holder's list. It still
    // matches the selected one and removes it.
    holder->toggleTicketSelection(fake.stored[2]);
    EXPECT_EQ(idsOf(holder->state().selectedTickets), (QStringList{u"t0"_s}));
    holder->clearSelection();
    EXPECT_TRUE(holder->state().selectedTickets.empty());
}

TEST(TicketListCubit, ClosingWritesTheStatusAloneSkipsUnreturnedLoanPhonesAndClosesTicketsNoLongerListed)
{
    FakeTicketList fake;
    fake.stored = {listedTicket(u"a"_s), listedTicket(u"b"_s, u"Rossi"_s, true), listedTicket(u"c"_s)};
    auto holder = fake.holder();
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    for (const TicketModel &ticket : fake.stored)
        holder->toggleTicketSelection(ticket);
    // The list is filtered down to nothing: the selection stays and is still closed.
    fake.stored.erase(fake.stored.begin());
    // This reload no longer finds a, which was just erased from the store, while b and c are still
    // listed. From here on a exists only in the selection.
    holder->updateFilters({.statusFilter = TicketStatus::open});
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));

    // The map tells for a ticket whether its loan phone came back. False for b keeps it open
    // although its id is among those to close; a and c have no entry and are closed.
    const QHash<QString, bool> loanPhones{{u"b"_s, false}};
    (void)holder->closeTicketsBulk(loanPhones, {u"a"_s, u"b"_s, u"c"_s});
    // The selection is emptied as a whole, including the skipped b.
    ASSERT_TRUE(settle([&] { return holder->state().selectedTickets.empty(); }));
    EXPECT_EQ(fake.statusWrites, (std::vector<std::pair<QString, TicketStatus>>{{u"a"_s, TicketStatus::closed},
                                                                                {u"c"_s, TicketStatus::closed}}));
    // One event is recorded for each ticket closed, so b gets none, while a gets its own although
    // it is no longer listed.
    ASSERT_EQ(fake.events.size(), 2u);
    EXPECT_EQ(fake.events[0], std::make_tuple(u"c1"_s, u"Ticket chiuso - Riconsegnato"_s, u"a"_s));
    // The listed copy of c takes the new status too, so the list shows the closing.
    const TicketModel *c = holder->state().findListed(u"c"_s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ticketStatus, TicketStatus::closed);
    EXPECT_EQ(holder->state().findListed(u"b"_s)->ticketStatus, TicketStatus::open);
}

TEST(TicketListCubit, ClosingOnlyUnreturnedLoanPhonesWritesNothingAndAFailedCloseKeepsTheSelection)
{
    FakeTicketList fake;
    fake.stored = {listedTicket(u"a"_s, u"Bianchi"_s, true), listedTicket(u"b"_s)};
    auto holder = fake.holder();
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    holder->toggleTicketSelection(fake.stored[0]);
    (void)holder->closeTicketsBulk(QHash<QString, bool>{{u"a"_s, false}}, {u"a"_s});
    // Checked without waiting: with every ticket skipped there is nothing to write, and the
    // selection is already empty when the call returns.
    EXPECT_TRUE(fake.statusWrites.empty());
    EXPECT_TRUE(holder->state().selectedTickets.empty());

    holder->toggleTicketSelection(fake.stored[1]);
    // Makes the fake refuse the write for b. No event may be recorded for a closing that failed,
    // and b stays selected so the user can try again.
    fake.refusedId = u"b"_s;
    (void)holder->closeTicketsBulk(std::nullopt, {u"b"_s});
    testing::letAnswersArrive();
    EXPECT_TRUE(fake.events.empty());
    EXPECT_EQ(holder->state().selectedTickets.size(), 1u);
}

TEST(TicketListCubit, DeletingRemovesTheTicketsInOrderAndAFailureStopsKeepingListAndSelection)
{
    FakeTicketList fake;
    fake.stored = listedTickets(4);
    auto holder = fake.holder();
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    holder->toggleTicketSelection(fake.stored[0]);
    (void)holder->deleteTickets({fake.stored[0], fake.stored[1]});
    // Of t0 to t3 the first two go, and t0 leaves the selection together with the list.
    ASSERT_TRUE(settle([&] { return holder->state().tickets.size() == 2; }));
    EXPECT_EQ(fake.removed, (QStringList{u"t0"_s, u"t1"_s}));
    EXPECT_TRUE(holder->state().selectedTickets.empty());

    holder->toggleTicketSelection(fake.stored[2]);
    // The refused t3 comes second in the call, after t2. Even so, both stay listed and t2 stays
    // selected once the error is reported.
    fake.refusedId = u"t3"_s;
    (void)holder->deleteTickets({fake.stored[2], fake.stored[3]});
    ASSERT_TRUE(settle([&] { return !holder->state().errorMessage.isEmpty(); }));
    EXPECT_EQ(holder->state().errorMessage, u"eliminazione rifiutata"_s);
    EXPECT_EQ(holder->state().tickets.size(), 2u);
    EXPECT_EQ(holder->state().selectedTickets.size(), 1u);
}

TEST(TicketListCubit, StartingOverForANewSignInForgetsFiltersSelectionAndTickets)
{
    FakeTicketList fake;
    fake.stored = listedTickets(2);
    auto holder = fake.holder();
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    holder->toggleTicketSelection(fake.stored[0]);
    holder->updateFilters({.searchTerm = u"rossi"_s});
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    // Different ids in the store make leftovers visible: a ticket kept from before would appear
    // beside other0.
    fake.stored = listedTickets(1, u"other"_s);
    holder->startOver();
    ASSERT_TRUE(settle([&] { return !holder->state().isLoading; }));
    EXPECT_FALSE(holder->state().searchTerm);
    EXPECT_TRUE(holder->state().selectedTickets.empty());
    EXPECT_EQ(idsOf(holder->state().tickets), QStringList{u"other0"_s});
}

} // namespace
} // namespace korvan
