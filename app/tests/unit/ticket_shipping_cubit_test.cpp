/*
 * Drives a shipping cubit through its public calls and reads the outcome from its state and from
 * what the in-memory bench recorded. A test first sets the bench (centres, failures, delayed
 * numbers), then loads the centres, chooses one and confirms, in that order, because each step
 * works on what the one before left in the state. Calls whose fake answers without suspending are
 * checked straight away; a confirmation that goes on to store is waited for with settle. The bench
 * belongs to the fixture and each cubit to its test, so the callbacks that point into the bench
 * stay valid.
 */
#include "features/tickets/blocs/ticket_shipping_cubit.h"

#include "holder_test_support.h"
#include "ticket_shipping_fakes.h"

#include <gtest/gtest.h>

namespace korvan::testing {
namespace {

using Status = TicketShippingStatus;

// Each test gets a fresh fixture, so counters, ids and recorded shipments start from zero and the
// first number drawn reads "DDT 1/2025".
class TicketShippingCubitTest : public ::testing::Test
{
protected:
    // The default pair of tickets gives the ids t1 and t2, which the tests expect back in the
    // document and in the list's notification.
    std::unique_ptr<TicketShippingCubit> holder(std::vector<TicketModel> tickets = {shippable("t1"), shippable("t2")})
    {
        return std::make_unique<TicketShippingCubit>(bench.services(), std::move(tickets));
    }

    // A holder with one centre of one site chosen, ready to confirm.
    std::unique_ptr<TicketShippingCubit> readyHolder()
    {
        // The centres must be in the repository before loadRepairCenters, which gets a copy of the
        // list as it stands at that moment. The single main site means selectProvider also fills
        // the destination, so nothing is left to choose.
        bench.repository->centres = {centre("lab", {site("lab-site", true)})};
        auto cubit = holder();
        cubit->loadRepairCenters();
        cubit->selectProvider(QStringLiteral("lab"));
        return cubit;
    }

    // Shared by every cubit a test makes: a second holder continues the same counters and sees the
    // same repository.
    ShippingBench bench;
};

// Nothing is loaded or chosen here, so these are the values the constructor sets from the
// session's company and the tickets given.
TEST_F(TicketShippingCubitTest, StartsWithTodayOneParcelExternalRepairAndAutomaticNumbering)
{
    const auto cubit = holder();
    const TicketShippingState &state = cubit->state();
    EXPECT_EQ(state.status, Status::initial);
    EXPECT_EQ(state.document.companyId, QStringLiteral("company-a"));
    EXPECT_EQ(state.document.ticketIds, (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
    EXPECT_EQ(state.document.docDate.date(), QDate::currentDate());
    EXPECT_EQ(state.document.packageCount, 1);
    EXPECT_EQ(state.document.shippingReason, QStringLiteral("Riparazione esterna"));
    // The document has no id until it is confirmed; a stored one carries "id-1", the first id the
    // bench hands out.
    EXPECT_FALSE(state.document.id);
    EXPECT_TRUE(state.isAutoNumber);
    EXPECT_EQ(state.tickets.size(), 2U);
}

// With one site the main flag does not matter. With several, the first main one wins, so a, b
// (main), c (main) gives b. With none marked main the destination stays empty and the user has to
// choose.
TEST_F(TicketShippingCubitTest, ChoosingACentrePicksItsOnlySiteElseTheFirstMainElseNone)
{
    struct Case
    {
        const char *name;
        QList<ProviderLocationModel> sites;
        QString expected;
    };
    const std::vector<Case> cases{
        {"one site, not main", {site("only", false)}, QStringLiteral("only")},
        {"several, second main", {site("a", false), site("b", true), site("c", true)}, QStringLiteral("b")},
        {"several, none main", {site("a", false), site("b", false)}, QString()},
        {"no site", {}, QString()},
    };
    for (const Case &c : cases) {
        // A decoy centre stands first, so the test passes only if the centre is found by its id
        // and not by its position.
        bench.repository->centres = {centre("other", {site("x", true)}), centre("lab", c.sites)};
        const auto cubit = holder();
        cubit->loadRepairCenters();
        cubit->selectProvider(QStringLiteral("lab"));
        EXPECT_EQ(cubit->state().document.providerId, QStringLiteral("lab")) << c.name;
        EXPECT_EQ(cubit->state().document.destinationLocationId, c.expected) << c.name;
        // The whole list of sites is offered in its given order, even when one was picked, so the
        // user can still change it.
        EXPECT_EQ(cubit->state().availableLocations, c.sites) << c.name;
    }
}

// Both refusals come before the first wait, which is why the state is read right after
// confirmShipment without settling.
TEST_F(TicketShippingCubitTest, ConfirmingRefusesAMissingSiteAndABlankManualNumberWithoutDrawingOrStoring)
{
    // A centre without sites can be chosen, but it leaves the destination empty; the provider
    // alone is not enough to ship.
    bench.repository->centres = {centre("lab", {})};
    auto cubit = holder();
    cubit->loadRepairCenters();
    cubit->selectProvider(QStringLiteral("lab"));
    cubit->confirmShipment();
    EXPECT_EQ(cubit->state().status, Status::failure);
    EXPECT_EQ(cubit->state().errorMessage, QStringLiteral("Seleziona laboratorio e sede."));

    cubit = readyHolder();
    cubit->toggleAutoNumber(false);
    // Three blanks count as no number. With automatic numbering off nothing else would supply one,
    // so the confirmation stops here.
    cubit->set(&ShippingDocumentModel::docNumber, QStringLiteral("   "));
    cubit->confirmShipment();
    EXPECT_EQ(cubit->state().errorMessage, QStringLiteral("Inserisci il numero DDT."));
    // Checked after both attempts: a refused confirmation must not use up a number, since a number
    // drawn and dropped would leave a gap in the sequence.
    EXPECT_EQ(bench.drawn, 0);
    EXPECT_TRUE(bench.repository->shipments.empty());
}

// Follows one shipment from end to end: the number is drawn, the document gets its id, the PDF is
// made and stored, and the print comes last.
TEST_F(TicketShippingCubitTest, AShipmentDrawsOneNumberStoresOnceAndPrintsUnderTheNumber)
{
    const auto cubit = readyHolder();
    cubit->confirmShipment();
    ASSERT_TRUE(settle([&] { return cubit->state().status == Status::success; }));
    EXPECT_EQ(bench.kinds, QStringList{QStringLiteral("tickets_shipping")});
    // Fatal on purpose, because the next line reads front(), which is undefined on an empty
    // vector.
    ASSERT_EQ(bench.repository->shipments.size(), 1U);
    const ShippingDocumentModel &stored = bench.repository->shipments.front();
    EXPECT_EQ(stored.docNumber, QStringLiteral("DDT 1/2025"));
    EXPECT_EQ(stored.id, QStringLiteral("id-1"));
    EXPECT_EQ(stored.destinationLocationId, QStringLiteral("lab-site"));
    EXPECT_GT(bench.repository->pdfSizes.front(), 0);
    // The print job's name is "DDT_", the number and ".pdf", with the number's slash and blank
    // kept; the stored file's name is built by other rules.
    EXPECT_EQ(bench.printer->names, QStringList{QStringLiteral("DDT_DDT 1/2025.pdf")});
    EXPECT_FALSE(cubit->state().printWarning);
}

// A number already drawn must not be lost or doubled when the store fails. The cubit keeps it in
// the document and switches automatic numbering off, so the second confirmation finds a manual
// number and draws nothing.
TEST_F(TicketShippingCubitTest, AFailedStoreTurnsToManualNumberingAndTheRetryReusesNumberAndDocument)
{
    bench.repository->failShipments = 1;
    const auto cubit = readyHolder();
    cubit->confirmShipment();
    ASSERT_TRUE(settle([&] { return cubit->state().status == Status::failure; }));
    EXPECT_FALSE(cubit->state().isAutoNumber);
    EXPECT_EQ(cubit->state().document.docNumber, QStringLiteral("DDT 1/2025"));
    EXPECT_TRUE(cubit->state().errorMessage->contains(QStringLiteral("spedizione con allegato")));

    cubit->confirmShipment();
    ASSERT_TRUE(settle([&] { return cubit->state().status == Status::success; }));
    EXPECT_EQ(bench.drawn, 1);
    // The fake records an attempt before it fails it, so two entries mean one failure and one
    // success, not two stored shipments.
    ASSERT_EQ(bench.repository->shipments.size(), 2U);
    // The same id on both attempts makes the retry the same document to the repository, not a
    // second one.
    EXPECT_EQ(bench.repository->shipments[1].id, bench.repository->shipments[0].id);
    EXPECT_EQ(bench.repository->shipments[1].docNumber, QStringLiteral("DDT 1/2025"));
    // Printing follows a successful store, so the failed attempt printed nothing.
    EXPECT_EQ(bench.printer->names.size(), 1);
}

// Once the shipment is stored, a printer error cannot undo it. The status is therefore success,
// and the problem travels separately in printWarning.
TEST_F(TicketShippingCubitTest, APrintFailureAfterTheStoreStillShipsAndSaysSo)
{
    bench.printer->fail = true;
    const auto cubit = readyHolder();
    cubit->confirmShipment();
    ASSERT_TRUE(settle([&] { return cubit->state().status == Status::success; }));
    ASSERT_TRUE(cubit->state().printWarning);
    EXPECT_TRUE(cubit->state().printWarning->contains(QStringLiteral("stampa del DDT non è riuscita")));
    EXPECT_EQ(bench.repository->shipments.size(), 1U);
}

// Closing the sheet ends only its own updates: the shipment under the number drawn is stored, the list told, the
// document printed, and the user told in a notice that outlives the sheet.
TEST_F(TicketShippingCubitTest, ClosedWhileTheNumberIsDrawnStillShipsUnderThatNumberAndSaysSo)
{
    // Holds the confirmation at its first wait, the only way to close the sheet while the number
    // is still on its way.
    bench.answerNumbersAtOnce = false;
    const auto cubit = readyHolder();
    cubit->confirmShipment();
    EXPECT_EQ(cubit->state().status, Status::loading);
    cubit->close();
    // Index 0 is the first number asked for. It is answered only after close, so everything
    // checked below happened on a closed cubit.
    bench.numbers.resolve(0, QStringLiteral("DDT 9/2025"));
    // There is no state change to settle on here, since a closed cubit publishes none.
    letAnswersArrive();
    ASSERT_EQ(bench.repository->shipments.size(), 1U);
    EXPECT_EQ(bench.repository->shipments.front().docNumber, QStringLiteral("DDT 9/2025"));
    EXPECT_EQ(bench.shipped, (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
    EXPECT_EQ(bench.printer->names, QStringList{QStringLiteral("DDT_DDT 9/2025.pdf")});
    ASSERT_EQ(bench.told.size(), 1);
    EXPECT_EQ(bench.told.front().first, QStringLiteral("Spedizione salvata, DDT n. DDT 9/2025"));
    // The second half of a notice is its failure flag; this one reports a success.
    EXPECT_FALSE(bench.told.front().second);
    // The state stays at what it was when the sheet closed, though the shipment itself went
    // through.
    EXPECT_EQ(cubit->state().status, Status::loading);
}

// A sheet still open shows the outcome itself: nothing is told beside it.
TEST_F(TicketShippingCubitTest, AnOpenSheetIsToldNothingBesideItsOwnState)
{
    bench.repository->failShipments = 1;
    const auto cubit = readyHolder();
    cubit->confirmShipment();
    ASSERT_TRUE(settle([&] { return cubit->state().status == Status::failure; }));
    // The list hears of shipped tickets only once the store has succeeded.
    EXPECT_TRUE(bench.shipped.isEmpty());
    cubit->confirmShipment();
    ASSERT_TRUE(settle([&] { return cubit->state().status == Status::success; }));
    // Two entries are the ids t1 and t2 from a single call; a notification for the failed attempt
    // as well would have made four.
    EXPECT_EQ(bench.shipped.size(), 2);
    EXPECT_TRUE(bench.told.isEmpty());
}

// The company is asked for again when confirming, so a document created under company-a is stored
// under company-b if the session changed in between.
TEST_F(TicketShippingCubitTest, TheCompanyIsTheSessionsAtConfirmationNotAtCreation)
{
    const auto cubit = readyHolder();
    bench.company.id = QStringLiteral("company-b");
    cubit->confirmShipment();
    ASSERT_TRUE(settle([&] { return cubit->state().status == Status::success; }));
    EXPECT_EQ(bench.repository->shipments.front().companyId, QStringLiteral("company-b"));
}

TEST_F(TicketShippingCubitTest, AQuickCentreIsAppendedChosenWithItsSiteAndARetryKeepsItsId)
{
    // The names are out of alphabetical order on purpose: sorting would put "Lab Nuovo" between
    // alfa and zeta, so finding it at the back proves it was appended.
    bench.repository->centres = {centre("zeta", {site("z", true)}), centre("alfa", {site("a", true)})};
    bench.repository->failCentres = 1;
    const auto cubit = holder();
    cubit->loadRepairCenters();
    const QuickRepairCenter typed{.address = QStringLiteral("Via Roma 15"), .name = QStringLiteral("Lab Nuovo")};
    cubit->createQuickProvider(typed);
    EXPECT_EQ(cubit->state().status, Status::failure);
    cubit->createQuickProvider(typed);
    // The first attempt took id-1 and failed; the retry sends id-1 again instead of asking for a
    // new id, so one centre typed once keeps one identity.
    EXPECT_EQ(bench.repository->centreIds, (QStringList{QStringLiteral("id-1"), QStringLiteral("id-1")}));
    ASSERT_EQ(cubit->state().availableProviders.size(), 3U);
    EXPECT_EQ(cubit->state().availableProviders.back().name, QStringLiteral("Lab Nuovo"));
    EXPECT_EQ(cubit->state().document.providerId, QStringLiteral("id-1"));
    EXPECT_EQ(cubit->state().document.destinationLocationId, QStringLiteral("id-1-site"));
    EXPECT_EQ(cubit->state().status, Status::initial);

    // After a success the kept id is spent, so the next centre gets id-2.
    cubit->createQuickProvider(QuickRepairCenter{.address = QStringLiteral("Via 2"), .name = QStringLiteral("Altro")});
    EXPECT_EQ(bench.repository->centreIds.back(), QStringLiteral("id-2"));
}

// Each set names one member and its new value, and the others must survive the calls that follow.
TEST_F(TicketShippingCubitTest, UpdatingTheDocumentKeepsWhatIsNotGivenAndAnEmptiedWeightClearsIt)
{
    const auto cubit = holder();
    cubit->set(&ShippingDocumentModel::packageCount, 3);
    cubit->set(&ShippingDocumentModel::weight, 2.5);
    cubit->set(&ShippingDocumentModel::notes, QStringLiteral("Busta"));
    cubit->set(&ShippingDocumentModel::shippingReason, QStringLiteral("Garanzia"));
    EXPECT_EQ(cubit->state().document.packageCount, 3);
    EXPECT_EQ(cubit->state().document.weight, 2.5);
    EXPECT_EQ(cubit->state().document.notes, QStringLiteral("Busta"));
    EXPECT_EQ(cubit->state().document.shippingReason, QStringLiteral("Garanzia"));
    // An empty optional is a value like any other here: it clears the weight instead of meaning
    // "leave as it is".
    cubit->set(&ShippingDocumentModel::weight, std::nullopt);
    EXPECT_FALSE(cubit->state().document.weight);
}

} // namespace
} // namespace korvan::testing
