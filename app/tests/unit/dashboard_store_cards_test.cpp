/*
 * Checks the dashboard's store cards at three depths: the plain functions that turn an expiry, a
 * line or an operation into badge text and colour, the list holders that decide when to read, and
 * the widgets drawn from those holders. The holder tests use real repositories over a backend that
 * refuses connections, so a read that is started shows up as an error or a higher generation. The
 * card tests give the holder a loader whose answers are queued: the test starts a read, resolves
 * or fails it by its index, lets the event loop deliver it, then reads labels by object name. Time
 * comes from a manual clock, so refresh and merge delays pass only when a test advances them.
 */
#include "core/data/app_exception.h"
#include "core/routes/app_router.h"
#include "core/time/manual_clock.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/home/blocs/dashboard_expiring_contracts_cubit.h"
#include "features/home/blocs/dashboard_feed.h"
#include "features/home/blocs/dashboard_store_operation_list_cubit.h"
#include "features/home/blocs/dashboard_store_ticket_list_cubit.h"
#include "features/home/blocs/dashboard_task_list_cubit.h"
#include "features/home/ui/dashboard_badges.h"
#include "features/home/ui/dashboard_expiring_contracts_card.h"
#include "features/home/ui/dashboard_store_operation_list_card.h"
#include "features/home/ui/dashboard_store_ticket_list_card.h"
#include "features/operations/data/operations_repository.h"
#include "features/tasks/data/tasks_repository.h"
#include "features/tickets/data/ticket_repository.h"
#include "holder_test_support.h"
#include "pending_answer.h"
#include "requests_in_flight.h"
#include "rome_time.h"
#include "router_test_support.h"
#include "shown_icons.h"

#include <supabase/client.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Without an explicit zone Qt reads these numbers as local time, so the instant they name depends
// on the zone in force. Tests that depend on a local date construct RomeTime before calling this.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

OperationDetailModel line(std::optional<OperationType> type, std::optional<QString> subType = std::nullopt,
                          int quantity = 1, std::optional<QDateTime> expiry = std::nullopt)
{
    OperationDetailModel detail;
    detail.type = type;
    detail.subType = std::move(subType);
    detail.quantity = quantity;
    detail.expirationDate = std::move(expiry);
    return detail;
}

// Builds an operation whose optional parts stay unset unless given. The phone number is fixed
// because the expiring card test reads it back from the row.
OperationModel operation(const char *id, QList<OperationDetailModel> details, std::optional<QString> customer = {})
{
    OperationModel op;
    op.id = QString::fromUtf8(id);
    op.details = std::move(details);
    // With no name there is no customer at all, rather than a customer with an empty name; the
    // cards' "Cliente sconosciuto" rows rely on that.
    if (customer) {
        CustomerModel person;
        person.name = *customer;
        person.phoneNumber = u"333 1234567"_s;
        op.customer = person;
    }
    return op;
}

// The badge depends on whole periods of 24 hours between now and the expiry, not on calendar
// dates. Up to 30 days it shows days, from 31 to 60 it shows rounded months, from 61 the date
// itself, and an expiry before now is shown as past.
TEST(DashboardBadges, ExpiryBadgesCountWholeElapsedDaysAlsoOverAClockChange)
{
    // Has to exist before the first local() call and last until the end of the body, because the
    // rows that cross the clock change need Italian zone rules.
    const RomeTime rome;
    struct Case
    {
        const char *label;
        QDateTime now;
        QDateTime expiry;
        QString text;
        QColor colour;
    };
    // No clock change falls between this date and the furthest expiry counted from it, 12 March,
    // so addDays here adds exact multiples of 24 hours.
    const QDateTime winter = local(2026, 1, 10, 12);
    // The clocks move forward on the 29th of March 2026: a month of calendar days is an hour short.
    const QDateTime beforeSpring = local(2026, 3, 20, 12);
    // The rows sit on both sides of each threshold. 44 days is 1.47 months of 30 days and gives 1,
    // while 45 is 1.5 and gives 2. Midnight today counts as expired because now is noon of the
    // same day. From 20 March to 20 April at noon is 743 hours, which is 30 whole days and 23
    // hours, so the row stays in the day range; the 61-day row likewise drops to 60 and still
    // shows months.
    const std::vector<Case> cases{
        {"23 hours", winter, winter.addSecs(23 * 3600), u"Tra 0 gg"_s, QColor(0xE57373)},
        {"30 days 23 hours", winter, winter.addDays(30).addSecs(23 * 3600), u"Tra 30 gg"_s, QColor(0xE57373)},
        {"31 days", winter, winter.addDays(31), u"Tra ~1 mesi"_s, QColor(0xFF9800)},
        {"44 days", winter, winter.addDays(44), u"Tra ~1 mesi"_s, QColor(0xFF9800)},
        {"45 days", winter, winter.addDays(45), u"Tra ~2 mesi"_s, QColor(0xFF9800)},
        {"60 days", winter, winter.addDays(60), u"Tra ~2 mesi"_s, QColor(0xFF9800)},
        {"61 days", winter, winter.addDays(61), u"12/3/2026"_s, QColor(0x2196F3)},
        {"midnight today", winter, local(2026, 1, 10), u"Scaduto (10/1/2026)"_s, QColor(0xF44336)},
        {"31 calendar days over the change", beforeSpring, local(2026, 4, 20, 12), u"Tra 30 gg"_s, QColor(0xE57373)},
        {"61 calendar days over the change", beforeSpring, local(2026, 5, 20, 12), u"Tra ~2 mesi"_s, QColor(0xFF9800)},
        {"expired long ago", winter, local(2025, 3, 5, 9), u"Scaduto (5/3/2025)"_s, QColor(0xF44336)},
    };
    for (const Case &c : cases) {
        // Adds the row's label to a failure message. EXPECT lets the loop go on, so one run
        // reports every row that fails.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(expiryBadge(c.expiry, c.now), (ExpiryBadge{c.text, c.colour}));
    }
}

// The sub-type is trimmed and left out when blank, and the count appears only above one piece.
// There is no badge when type and sub-type are both missing, even for four pieces, so callers must
// handle an empty optional.
TEST(DashboardBadges, ExpiringLineBadgesNameTypeSubTypeAndPieces)
{
    struct Case
    {
        const char *label;
        OperationDetailModel detail;
        std::optional<QString> text;
    };
    const std::vector<Case> cases{
        {"blank sub-type, three pieces", line(OperationType::mnp, u"   "_s, 3), u"MNP ×3"_s},
        {"sub-type, one piece", line(OperationType::al, u" Young "_s, 1), u"AL: Young"_s},
        {"two pieces", line(OperationType::energy, std::nullopt, 2), u"Energy ×2"_s},
        {"no type, no sub-type", line(std::nullopt, std::nullopt, 4), std::nullopt},
        {"no type, a sub-type", line(std::nullopt, u"Luce"_s), u": Luce"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(expiringLineBadge(c.detail), c.text);
    }
}

// Each typed line gives its own badge, in line order and with repeats kept, so two Fin lines give
// two badges. Untyped lines are dropped, and "N/A" stands in only when nothing is left, which
// covers both an operation with one untyped line and one with no lines.
TEST(DashboardBadges, OperationBadgesAndTheirColoursByUpperCasedText)
{
    EXPECT_EQ(operationTypeBadges(operation("1", {line(OperationType::fin), line(std::nullopt),
                                                  line(OperationType::fin), line(OperationType::energy)})),
              (QStringList{u"Fin"_s, u"Fin"_s, u"Energy"_s}));
    EXPECT_EQ(operationTypeBadges(operation("2", {line(std::nullopt)})), QStringList{u"N/A"_s});
    EXPECT_EQ(operationTypeBadges(operation("3", {})), QStringList{u"N/A"_s});
    // The texts mix upper and lower case on purpose, since the lookup must not depend on it.
    // Several words share a colour, such as "Fin" and "finanziamento", so a changed shade has to
    // be changed for the whole group.
    const std::vector<std::pair<QString, QColor>> colours{
        {u"Fin"_s, QColor(0x673AB7)},       {u"finanziamento"_s, QColor(0x673AB7)},
        {u"Telepass"_s, QColor(0xFF8F00)},  {u"Energy"_s, QColor(0xEF6C00)},
        {u"energia"_s, QColor(0xEF6C00)},   {u"Entertainment"_s, QColor(0xC2185B)},
        {u"al"_s, QColor(0x3F51B5)},        {u"MNP"_s, QColor(0x3F51B5)},
        {u"Nip"_s, QColor(0x0097A7)},       {u"FWA"_s, QColor(0x0097A7)},
        {u"fibra"_s, QColor(0x1565C0)},     {u"Mobile"_s, QColor(0x1565C0)},
        {u"Upselling"_s, QColor(0x607D8B)}, {u"N/A"_s, QColor(0x607D8B)}};
    for (const auto &[text, colour] : colours) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(operationBadgeColour(text), colour);
    }
}

TEST(DashboardBadges, RowDatesArePaddedDayAndMonth)
{
    const RomeTime rome;
    EXPECT_EQ(paddedDayMonth(local(2026, 3, 5, 23, 30)), u"05/03"_s);
    // Stored in UTC, shown as the local day: late on the 4th in UTC is already the 5th in Rome.
    EXPECT_EQ(paddedDayMonth(QDateTime(QDate(2026, 3, 4), QTime(23, 30), Qt::UTC)), u"05/03"_s);
    // A missing date gives empty text, which is what the rows without a creation date show in the
    // card tests below.
    EXPECT_EQ(paddedDayMonth(std::nullopt), QString());
}

// The holders over real repositories whose backend cannot be reached: a read then fails at once.
class DashboardStoreHoldersTest : public ::testing::Test
{
protected:
    std::shared_ptr<supabase::Client> client =
        std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s);
    std::shared_ptr<OperationsRepository> operations = std::make_shared<OperationsRepository>(client);
    // Stands still until a test advances it, so a merge delay or refresh interval cannot run out
    // by chance while a slow machine waits for a request.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const QString company = u"00000000-0000-0000-0000-0000000000c1"_s;
    const QString store = u"00000000-0000-0000-0000-0000000000s1"_s;
};

// One holder has no store and the other an empty company, so both forms of a missing id are
// covered. Each must stay in loading instead of failing: an error here would mean that a request
// had gone out to the unreachable backend.
TEST_F(DashboardStoreHoldersTest, WithoutTheirIdsTheOperationCardsAskNothing)
{
    DashboardStoreOperationListCubit latest(DashboardStoreOperationListCubit::over(operations, company, std::nullopt),
                                            clock);
    DashboardExpiringContractsCubit expiring(DashboardExpiringContractsCubit::over(operations, u""_s, store), clock);
    latest.startListening();
    expiring.startListening();
    const quint64 started = latest.generation();
    // A repository change and then a full refresh interval are the two events that would normally
    // cause a new read.
    Q_EMIT operations->onOperationsChanged();
    clock->advance(kDashboardRefreshInterval);
    letAnswersArrive();
    EXPECT_EQ(latest.state().status, ListStatus::loading);
    EXPECT_EQ(expiring.state().status, ListStatus::loading);
    // The generation rises with a new load, so an unchanged number shows that neither the change
    // nor the timer started one. The subscription is still there: the holder listens but does not
    // ask.
    EXPECT_EQ(latest.generation(), started);
    EXPECT_EQ(latest.subscriptionCount(), 1);
    EXPECT_TRUE(latest.isRefreshing());
}

// Here the store is missing but the company is given, and the read does go out, so for this holder
// the store is optional and the company is not.
TEST_F(DashboardStoreHoldersTest, AFailedExpiringReadIsAFailureNotAnEmptyListAndARepositoryChangeReadsAgain)
{
    DashboardExpiringContractsCubit expiring(DashboardExpiringContractsCubit::over(operations, company, std::nullopt),
                                             clock);
    expiring.startListening();
    // An ASSERT, because the rest of the test starts from the settled error and would count
    // generations wrongly if the first read were still under way.
    ASSERT_TRUE(settle([&] { return expiring.state().status == ListStatus::error; }));
    EXPECT_TRUE(expiring.state().error.contains(u"Errore nel recupero contratti/operazioni in scadenza"_s));
    const quint64 before = expiring.generation();
    // Two changes in a row must end in one load. They only mark a reload as pending, and when the
    // merge delay has passed the generation has gone up by one, not two.
    Q_EMIT operations->onOperationsChanged();
    Q_EMIT operations->onOperationsChanged();
    EXPECT_TRUE(expiring.isReloadPending());
    clock->advance(DashboardExpiringContractsCubit::kCoalesceDelay);
    EXPECT_EQ(expiring.generation(), before + 1);
    ASSERT_TRUE(settle([&] { return expiring.generation() == before + 1 && !expiring.isReloadPending(); }));
    // Starting again clears the old error at once. No events are processed between this call and
    // the check, so the new read cannot have failed yet.
    expiring.startListening();
    EXPECT_TRUE(expiring.state().error.isEmpty());
    expiring.stopListening();
    // After stopListening the signal no longer reaches the holder, so not even a pending reload
    // may appear.
    Q_EMIT operations->onOperationsChanged();
    EXPECT_FALSE(expiring.isReloadPending());
    EXPECT_EQ(expiring.subscriptionCount(), 0);
    // The last start left a read on its way. Waiting for it here keeps it from ending after the
    // fixture and its client are gone.
    EXPECT_TRUE(korvan::testing::waitForRequestsToEnd(*client));
}

// With a store the holder has two subscriptions, the repository and the store's feed; with an
// empty store id it has the repository alone. The second start on the same holder must not add to
// the count.
TEST_F(DashboardStoreHoldersTest, TheTicketCardFollowsTheRepositoryAndTheStoresFeedOnlyWithAStore)
{
    auto tickets = std::make_shared<TicketRepository>(
        client, nullptr, [] { return std::optional<QString>(); }, [] { return std::optional<QString>(); });
    DashboardStoreTicketListCubit withStore(DashboardStoreTicketListCubit::over(tickets, company, store), clock);
    DashboardStoreTicketListCubit without(DashboardStoreTicketListCubit::over(tickets, company, u""_s), clock);
    withStore.startListening();
    withStore.startListening();
    without.startListening();
    EXPECT_EQ(withStore.subscriptionCount(), 2);
    EXPECT_EQ(without.subscriptionCount(), 1);
    // The holder without a store still reads for the company, so it reaches the error state, and
    // its generation can then be compared before and after a change.
    ASSERT_TRUE(settle([&] { return without.state().status == ListStatus::error; }));
    const quint64 before = without.generation();
    Q_EMIT tickets->onTicketsChanged();
    clock->advance(DashboardStoreTicketListCubit::kCoalesceDelay);
    EXPECT_EQ(without.generation(), before + 1);
    withStore.close();
    without.close();
    EXPECT_TRUE(korvan::testing::waitForRequestsToEnd(*client));
}

// The cards drawn from holders whose reads the test answers by hand.
class DashboardStoreCardsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(500, 300);
        session = sessionWithoutBackend(dir, true);
        // The cards navigate by path, so the pages they open must be registered, or the location
        // checks after a click would have nothing to match.
        std::vector<RouteDefinition> routes;
        for (const auto &[path, name] :
             std::vector<std::pair<QString, QString>>{{u"/"_s, u"home"_s},
                                                      {u"/operations"_s, u"operations"_s},
                                                      {u"/operations/form/:id"_s, u"operation-form"_s},
                                                      {u"/tickets"_s, u"tickets"_s},
                                                      {u"/tickets/form/:id"_s, u"ticket-form"_s}})
            routes.push_back(simplePage(path, name, false));
        router = std::make_unique<AppRouter>(session, std::move(routes), u"/"_s);
    }

    // Keeps a reference to the queue, so the queue must outlive the holder; the tests declare it
    // first for that reason. Reads are numbered in the order they are asked: the first start is
    // answer 0, the next is 1. No change stream is supplied, so new reads come from the test's own
    // calls to startListening.
    template<typename Item>
    LiveListSources<Item> answered(PendingAnswers<std::vector<Item>> &answers)
    {
        return {.load = [&answers] { return answers.next(); }};
    }

    // Collects the texts of the labels with one object name over all the rows, in child order, so
    // the expected lists run from the first row to the last.
    template<typename Card>
    QStringList texts(Card &card, const QString &name)
    {
        QStringList found;
        for (const QLabel *label : card.template findChildren<QLabel *>(name)) {
            // An elided label may display a shortened text when the row is narrow. Comparing the
            // full text keeps the checks independent of font and width.
            const auto *elided = dynamic_cast<const ElidedLabel *>(label);
            found.append(elided ? elided->fullText() : label->text());
        }
        return found;
    }

    QWidget host;
    QTemporaryDir dir;
    std::shared_ptr<SessionCubit> session;
    std::unique_ptr<AppRouter> router;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// Takes one card through its states: busy, filled, failed and empty. After the failure the holder
// still has its two rows, but the card shows the error text in their place.
TEST_F(DashboardStoreCardsTest, TheExpiringCardKeepsItsListThroughAFailureAndShowsTheFailureText)
{
    const RomeTime rome;
    // Fixes the moment the badges count from. The earlier line of op-1 expires at midnight on 12
    // January, 36 hours later, which is one whole day and gives "Tra 1 gg".
    clock->setNow(local(2026, 1, 10, 12));
    PendingAnswers<std::vector<OperationModel>> answers;
    auto holder = std::make_shared<DashboardExpiringContractsCubit>(answered(answers), clock);
    // The card is a local variable that also has a parent. It is destroyed at the end of the body,
    // before the fixture's host, and so leaves the host's children in time and is not deleted
    // twice.
    DashboardExpiringContractsCard card(*router, holder, clock, &host);
    card.show();
    holder->startListening();
    EXPECT_NE(card.findChild<ProgressSpinner *>(u"expiringCardBusy"_s), nullptr);
    OperationModel known = operation("op-1",
                                     {line(OperationType::mnp, u" "_s, 3, local(2026, 1, 20)),
                                      line(OperationType::al, std::nullopt, 1, local(2026, 1, 12))},
                                     u"Mario Rossi"_s);
    OperationModel attached = operation("op-2", {line(OperationType::fin, std::nullopt, 1, local(2025, 12, 1))});
    attached.attachments.append(AttachmentModel{.name = u"contratto"_s, .extension = u"pdf"_s});
    answers.resolve(0, {known, attached});
    letAnswersArrive();
    EXPECT_EQ(texts(card, u"expiringCardCustomer"_s), (QStringList{u"Mario Rossi"_s, u"Cliente sconosciuto"_s}));
    // Placed by the earlier of its two expiries.
    EXPECT_EQ(texts(card, u"expiringCardBadge"_s), (QStringList{u"Tra 1 gg"_s, u"Scaduto (1/12/2025)"_s}));
    // Two badges belong to op-1 and one to op-2. The blank sub-type of the MNP line leaves no
    // colon behind.
    EXPECT_EQ(texts(card, u"expiringCardLine"_s), (QStringList{u"MNP ×3"_s, u"AL"_s, u"Fin"_s}));
    EXPECT_EQ(texts(card, u"expiringCardPhone"_s), QStringList{u"333 1234567"_s});
    // The paper clip on the row with attachments alone, and the header's repeating calendar.
    const QList<QLabel *> clips = card.findChildren<QLabel *>(u"expiringCardAttachments"_s);
    ASSERT_EQ(clips.size(), 1);
    // Checks where the clip sits as well as how many there are, since a clip drawn on the wrong
    // row would still give a count of one.
    EXPECT_EQ(clips.first()->parentWidget(), card.findChildren<QPushButton *>(u"expiringCardRow"_s).last());
    const struct
    {
        const QLabel *shown;
        KorvanIcon glyph;
    } glyphs[] = {{card.findChild<QLabel *>(u"cardHeaderIcon"_s), KorvanIcon::eventRepeat},
                  {clips.first(), KorvanIcon::attachFile}};
    for (const auto &[shown, glyph] : glyphs)
        EXPECT_EQ(iconOf(shown), glyph);

    card.findChildren<QPushButton *>(u"expiringCardRow"_s).first()->click();
    EXPECT_EQ(router->location(), u"/operations/form/op-1"_s);

    // Asks for the second read, which is answer 1 in the queue.
    holder->startListening();
    answers.fail(1,
                 std::make_exception_ptr(AppException(u"Errore nel recupero contratti/operazioni in scadenza: giù"_s)));
    letAnswersArrive();
    EXPECT_EQ(texts(card, u"expiringCardError"_s), QStringList{u"Errore di caricamento"_s});
    EXPECT_EQ(holder->state().rows.size(), 2u);
    // Widgets released with deleteLater remain children until their deferred delete event is
    // delivered. Sending those events now keeps rows that are already discarded from being found
    // by the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.findChildren<QPushButton *>(u"expiringCardRow"_s).isEmpty());
    holder->startListening();
    answers.resolve(2, {});
    letAnswersArrive();
    EXPECT_EQ(texts(card, u"expiringCardEmpty"_s), QStringList{u"Nessun contratto in scadenza."_s});
}

// A row's title is the customer's name, else the reference, else the unknown customer text. The
// reference is shown with its spaces as stored, but one made only of spaces counts as missing, as
// op-3 shows.
TEST_F(DashboardStoreCardsTest, TheLatestOperationsCardNamesEachOperationAndOpensIt)
{
    const RomeTime rome;
    PendingAnswers<std::vector<OperationModel>> answers;
    auto holder = std::make_shared<DashboardStoreOperationListCubit>(answered(answers), clock);
    DashboardStoreOperationListCard card(*router, holder, &host);
    card.show();
    holder->startListening();
    OperationModel byReference = operation("op-2", {line(std::nullopt)});
    byReference.reference = u"  PR-77 "_s;
    byReference.createdAt = local(2026, 3, 5, 10);
    OperationModel blank = operation("op-3", {line(OperationType::fin), line(OperationType::al)});
    blank.reference = u"   "_s;
    answers.resolve(0, {operation("op-1", {line(OperationType::mnp)}, u"Anna Bianchi"_s), byReference, blank});
    letAnswersArrive();
    EXPECT_EQ(texts(card, u"operationCardTitle"_s),
              (QStringList{u"Anna Bianchi"_s, u"  PR-77 "_s, u"Cliente sconosciuto"_s}));
    EXPECT_EQ(texts(card, u"operationCardDate"_s), (QStringList{QString(), u"05/03"_s, QString()}));
    // The badges of all rows in one list: one for op-1, "N/A" for the untyped line of op-2, and
    // two for op-3.
    EXPECT_EQ(texts(card, u"dashboardBadge"_s), (QStringList{u"MNP"_s, u"N/A"_s, u"Fin"_s, u"AL"_s}));
    card.findChildren<QPushButton *>(u"operationCardRow"_s).at(1)->click();
    EXPECT_EQ(router->location(), u"/operations/form/op-2"_s);
    holder->startListening();
    answers.resolve(1, {});
    letAnswersArrive();
    EXPECT_EQ(texts(card, u"operationCardEmpty"_s), QStringList{u"Nessun servizio recente."_s});
}

// The second ticket has nothing but an id, so it tests each fallback text, and clicking it shows
// that the id alone is enough to open the form.
TEST_F(DashboardStoreCardsTest, TheTicketCardShowsCustomerModelAndDateAndOpensTheTicket)
{
    const RomeTime rome;
    PendingAnswers<std::vector<TicketModel>> answers;
    auto holder = std::make_shared<DashboardStoreTicketListCubit>(answered(answers), clock);
    DashboardStoreTicketListCard card(*router, holder, &host);
    card.show();
    holder->startListening();
    TicketModel known;
    known.id = u"t-1"_s;
    CustomerModel customer;
    customer.name = u"Luca Verdi"_s;
    known.customer = customer;
    known.targetModelName = u"iPhone 13"_s;
    known.createdAt = local(2026, 11, 9, 18);
    TicketModel unknown;
    unknown.id = u"t-2"_s;
    answers.resolve(0, {known, unknown});
    letAnswersArrive();
    EXPECT_EQ(texts(card, u"ticketCardCustomer"_s), (QStringList{u"Luca Verdi"_s, u"Cliente sconosciuto"_s}));
    EXPECT_EQ(texts(card, u"ticketCardModel"_s), (QStringList{u"iPhone 13"_s, u"Modello sconosciuto"_s}));
    EXPECT_EQ(texts(card, u"ticketCardDate"_s), (QStringList{u"09/11"_s, QString()}));
    card.findChildren<QPushButton *>(u"ticketCardRow"_s).at(1)->click();
    EXPECT_EQ(router->location(), u"/tickets/form/t-2"_s);
    holder->startListening();
    answers.fail(1, std::make_exception_ptr(AppException(u"giù"_s)));
    letAnswersArrive();
    EXPECT_EQ(texts(card, u"ticketCardError"_s), QStringList{u"Errore di caricamento"_s});
    // The failure replaces what the card shows, not what the holder knows: the two tickets from
    // the first answer are still in its state.
    EXPECT_EQ(holder->state().rows.size(), 2u);
}

// The card of someone who is nobody: with no staff member the client is never asked, so a backend
// that cannot be reached still gives the empty, successful list.
TEST(DashboardTaskListCubit, WithoutAStaffMemberNothingIsAskedAndTheListIsEmpty)
{
    auto client = std::make_shared<supabase::Client>(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("key"));
    auto repository = std::make_shared<TasksRepository>(client);
    DashboardTaskListCubit holder(DashboardTaskListCubit::over(repository, QStringLiteral("company"), std::nullopt),
                                  std::make_shared<ManualClock>());
    holder.startListening();
    // Waits for the holder to leave loading whichever way it goes, so that a failed read is
    // reported by the next check as a wrong status and not as a timeout.
    ASSERT_TRUE(settle([&] { return holder.state().status != ListStatus::loading; }));
    EXPECT_EQ(holder.state().status, ListStatus::ready);
    EXPECT_TRUE(holder.state().rows.empty());
    // Without a staff member there is nothing to follow either, so no subscription is made.
    EXPECT_EQ(holder.subscriptionCount(), 0);
}

} // namespace
