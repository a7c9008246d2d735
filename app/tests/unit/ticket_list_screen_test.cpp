/*
 * Exercises the ticket list screen as a user would, with typed keys, clicks and scrolling, and
 * checks both what it shows and what it asks of the fake store. Input on the screen goes to the
 * shared holder, whose state comes back as cards, chips and texts; tests also change the holder
 * directly to see the screen follow. The search delay runs on a manual clock that moves only when
 * told to, while loads, animations and the long press are waited for. Dialogs are answered by a
 * script set up before the click that opens them. The last test covers choosing a file of a
 * shipping document, without the screen.
 */
#include "core/widgets/card_list_view.h"
#include "features/tickets/ui/loan_phone_return_dialog.h"
#include "features/tickets/ui/shipping_document_files.h"
#include "features/tickets/ui/ticket_card_delegate.h"
#include "features/tickets/ui/ticket_list_screen.h"
#include "features/tickets/ui/ticket_status_chips.h"

#include "core/time/manual_clock.h"
#include "fake_ticket_list.h"
#include "holder_test_support.h"
#include "modal_script.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::FakeTicketList;
using testing::listedTicket;
using testing::listedTickets;
using testing::ModalScript;
using testing::settle;

// A shown screen with its first page loaded. The screen is declared after the fake, the clock and
// the holder, so it is destroyed before them. The callbacks capture this, so the object must stay
// where it was built.
struct ListOnScreen
{
    FakeTicketList fake;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<TicketListCubit> holder;
    std::unique_ptr<TicketListScreen> screen;
    // Filled by the screen's callbacks, so that a test can tell which tickets and documents a
    // click opened.
    std::vector<TicketModel> opened;
    std::vector<ShippingDocumentModel> documents;

    // The default width of 1000 gives the wide cards with checkboxes; tests pass 700 to get the
    // narrow ones with avatars.
    explicit ListOnScreen(std::vector<TicketModel> stored, int width = 1000)
    {
        // The store has to be filled before the holder is made, because making it starts the first
        // load.
        fake.stored = std::move(stored);
        holder = fake.holder();
        TicketListScreen::Actions actions{
            .newTicket = [](QWidget *) { return false; },
            .list = {.openTicket = [this](const TicketModel &t) { opened.push_back(t); },
                     .openDocument = [this](QWidget *, const ShippingDocumentModel &d) { documents.push_back(d); }}};
        screen = std::make_unique<TicketListScreen>(holder, clock, actions);
        screen->resize(width, 700);
        screen->show();
        // The outcome of the wait is dropped here, as the fatal assertions of gtest cannot be used
        // in a constructor.
        settle([&] { return !holder->state().isLoading; });
    }

    [[nodiscard]] std::size_t fetches() const { return fake.fetches.size(); }
};

TEST(TicketListScreen, TypingSearchesOnce400msAfterTheLastKeyAndEnterAtOnce)
{
    ListOnScreen list(listedTickets(2));
    const std::size_t start = list.fetches();
    QTest::keyClicks(list.screen->searchField(), u"ros"_s);
    // The keys are all typed at the same clock time, so the search falls due at 400 ms. At 399
    // nothing may have been asked, and the next millisecond sends one fetch for the whole text.
    list.clock->advance(std::chrono::milliseconds(399));
    EXPECT_EQ(list.fetches(), start);
    list.clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(settle([&] { return list.fetches() == start + 1; }));
    EXPECT_EQ(list.fake.fetches.back().search, u"ros"_s);

    // The new keys are added to what the field already holds, so Enter searches for rossi.
    QTest::keyClicks(list.screen->searchField(), u"si"_s);
    QTest::keyClick(list.screen->searchField(), Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return list.fetches() == start + 2; }));
    EXPECT_EQ(list.fake.fetches.back().search, u"rossi"_s);
    // 500 ms is past the 400 ms delay, so a search still pending from the typed keys would fire
    // now and raise the count to three.
    list.clock->advance(std::chrono::milliseconds(500));
    testing::letAnswersArrive();
    EXPECT_EQ(list.fetches(), start + 2) << "Enter cancels the pending search";
}

TEST(TicketListScreen, ChipsFilterByStatusTuttiClearsAndResettingEmptiesTheSearchField)
{
    ListOnScreen list(listedTickets(2));
    TicketStatusChips *chips = list.screen->chips();
    const std::size_t start = list.fetches();
    chips->allChip()->click();
    EXPECT_EQ(list.fetches(), start) << "Tutti already chosen does not reload";
    // isVisibleTo asks whether the chip would show if its parent did, which keeps the check
    // independent of whether the parent itself is on screen.
    EXPECT_FALSE(chips->resetChip()->isVisibleTo(chips));

    chips->chipFor(TicketStatus::ready)->click();
    ASSERT_TRUE(settle([&] { return !list.holder->state().isLoading; }));
    EXPECT_EQ(list.fake.fetches.back().status, TicketStatus::ready);
    EXPECT_TRUE(chips->chipFor(TicketStatus::ready)->isChecked());
    EXPECT_FALSE(chips->allChip()->isChecked());
    EXPECT_TRUE(chips->resetChip()->isVisibleTo(chips));
    chips->chipFor(TicketStatus::ready)->click();
    EXPECT_FALSE(list.holder->state().statusFilter) << "the chosen chip pressed again clears the filter";

    QTest::keyClicks(list.screen->searchField(), u"   "_s);
    QTest::keyClick(list.screen->searchField(), Qt::Key_Return);
    EXPECT_FALSE(list.screen->resetFiltersAction()->isVisibleTo(list.screen.get())) << "blanks are no filter";
    // Removes the blanks typed above, which would otherwise stay in front of the next search text.
    list.screen->searchField()->clear();
    QTest::keyClicks(list.screen->searchField(), u"rossi"_s);
    QTest::keyClick(list.screen->searchField(), Qt::Key_Return);
    ASSERT_TRUE(chips->resetChip()->isVisibleTo(chips));
    // Resetting reaches further than the holder's filters: the text in the search field has to go
    // as well, or the field would show a search that no longer applies.
    chips->resetChip()->click();
    EXPECT_TRUE(list.screen->searchField()->text().isEmpty());
    EXPECT_FALSE(list.holder->state().hasActiveFilters());
}

TEST(TicketListScreen, BodyShowsTheEmptyTextsTheFailureWithRetryAndTheList)
{
    ListOnScreen empty({});
    EXPECT_EQ(empty.screen->bodyShown(), u"empty"_s);
    EXPECT_EQ(empty.screen->emptyText()->text(), u"Nessun ticket trovato."_s);
    // The same empty list gets another text once a filter is active, since tickets may exist
    // outside the filter.
    empty.holder->updateFilters({.statusFilter = TicketStatus::closed});
    ASSERT_TRUE(settle([&] { return !empty.holder->state().isLoading; }));
    EXPECT_EQ(empty.screen->emptyText()->text(), u"Nessun ticket trovato con i filtri selezionati."_s);

    // Built by hand because ListOnScreen waits for the first load to end, while this part needs to
    // see the screen before any answer.
    FakeTicketList failing;
    failing.byHand = true;
    auto holder = failing.holder();
    TicketListScreen screen(holder, std::make_shared<ManualClock>(), {});
    EXPECT_EQ(screen.bodyShown(), u"busy"_s);
    failing.pages.fail(0, std::make_exception_ptr(std::runtime_error("Errore di rete")));
    ASSERT_TRUE(settle([&] { return screen.bodyShown() == u"error"_s; }));
    EXPECT_EQ(screen.errorText()->text(), u"Errore di rete"_s);
    // Retrying sends request 1, which must exist before it can be answered on the next line.
    screen.findChild<QPushButton *>(u"retryTicketsButton"_s)->click();
    failing.pages.resolve(1, listedTickets(1));
    ASSERT_TRUE(settle([&] { return screen.bodyShown() == u"list"_s; }));
}

TEST(TicketListScreen, CardsShowAvatarsUpTo800PxAndCheckboxesAbove)
{
    // Has neither a customer name nor a model, so its card falls back to the unknown customer
    // title, the question mark avatar and the ticket type as subtitle.
    TicketModel anonymous = listedTicket(u"a"_s);
    // Day and month are single digits to show that the date is written without leading zeros, as
    // 5/3/2025.
    anonymous.createdAt = QDateTime(QDate(2025, 3, 5), QTime(10, 0));
    TicketModel named = listedTicket(u"b"_s, u"rossi mario"_s);
    named.targetModelName = u"iPhone 13"_s;
    // The two widths sit on either side of the limit: 800 still draws avatars and 801 is the first
    // to draw checkboxes.
    for (const int width : {800, 801}) {
        ListOnScreen list({anonymous, named}, width);
        TicketList *shown = list.screen->list();
        ASSERT_EQ(shown->rows().rowCount(), 2);
        const QModelIndex first = shown->rows().index(0, 0);
        TicketCardDelegate *cards = shown->cards();
        // paintedButton gives an empty rectangle for a control the card does not draw, so each
        // width must yield exactly one of the two.
        EXPECT_EQ(!cards->paintedButton(first, u"ticketSelectBox"_s).isEmpty(), width > 800) << width;
        EXPECT_EQ(!cards->paintedButton(first, u"ticketAvatar"_s).isEmpty(), width <= 800) << width;
        if (width == 800) {
            EXPECT_EQ(cards->avatarText(first), u"?"_s);
            // The initial is made upper case, from rossi mario to R.
            EXPECT_EQ(cards->avatarText(shown->rows().index(1, 0)), u"R"_s);
        }
        EXPECT_EQ(ticketCardTitle(shown->rows().record(0).ticket), u"Cliente Sconosciuto"_s);
        EXPECT_EQ(ticketCardSubtitle(shown->rows().record(0).ticket), ticketTypeLabel(TicketType::repair));
        EXPECT_EQ(ticketCardCreated(shown->rows().record(0).ticket), u"Creato il: 5/3/2025"_s);
        EXPECT_EQ(ticketCardSubtitle(shown->rows().record(1).ticket), u"iPhone 13"_s);
        EXPECT_EQ(list.screen->list()->progressRow(), nullptr) << "a short page ends the list";
    }
}

TEST(TicketListScreen, TapOpensLongPressSelectsAndInSelectionModeTapsToggle)
{
    ListOnScreen list(listedTickets(3), 700);
    TicketList *shown = list.screen->list();
    shown->tap(0);
    ASSERT_EQ(list.opened.size(), 1u);
    shown->longPress(0);
    EXPECT_EQ(list.holder->state().selectedTickets.size(), 1u);
    // The bar is waited for, whereas the selection itself is already in the state when longPress
    // returns.
    EXPECT_TRUE(settle([&] { return list.screen->list()->isSelectionBarShown(); }));
    auto *count = list.screen->findChild<QLabel *>(u"selectedCountLabel"_s);
    EXPECT_EQ(count->text(), u"1 selezionati"_s);
    // The same call that opened a ticket above now adds one to the selection, and the count of
    // opened tickets stays at one.
    shown->tap(1);
    EXPECT_EQ(list.holder->state().selectedTickets.size(), 2u);
    EXPECT_EQ(list.opened.size(), 1u);
    shown->longPress(1);
    EXPECT_EQ(list.holder->state().selectedTickets.size(), 2u) << "a long press in selection mode does nothing";
    list.screen->findChild<QToolButton *>(u"clearSelectionButton"_s)->click();
    EXPECT_TRUE(list.holder->state().selectedTickets.empty());
    EXPECT_EQ(list.screen->findChild<QToolButton *>(u"shipTicketsButton"_s), nullptr);
}

// Selecting a ticket grows its check mark from nothing where the initial was; the other cards stay still.
TEST(TicketListScreen, ASelectedTicketsAvatarGrowsIntoTheCheckMark)
{
    // At this width the cards draw avatars, which is where the check mark grows.
    ListOnScreen list(listedTickets(2), 700);
    TicketCardDelegate *cards = list.screen->list()->cards();
    ASSERT_FALSE(cards->isWide());
    EXPECT_EQ(cards->growth(u"t0"_s), 1.0) << "a list shown for the first time does not animate";
    list.screen->list()->longPress(0);
    ASSERT_TRUE(list.screen->list()->rows().record(0).selected);
    // Read right after the press, before the animation has had time to finish. Growth is kept per
    // ticket id, so t1 stays at 1.0 while t0 starts over.
    EXPECT_LT(cards->growth(u"t0"_s), 1.0);
    EXPECT_EQ(cards->growth(u"t1"_s), 1.0);
    EXPECT_TRUE(settle([&] { return cards->growth(u"t0"_s) == 1.0; }));
}

// Selecting a ticket and handing it back change that ticket's row in place: the list is never reset, so it
// keeps its scroll position and the rows around stay as they are.
TEST(TicketListScreen, AChangedTicketChangesItsOwnRowWithoutAReset)
{
    // Twelve tickets are less than a page of twenty, so scrolling cannot load more rows and
    // disturb the signal counts.
    ListOnScreen list(listedTickets(12), 1000);
    const RecordTableModel<TicketListRow> &rows = list.screen->list()->rows();
    QScrollBar *scroll = list.screen->list()->scrollArea()->verticalScrollBar();
    // A scroll bar limits its value to its maximum, so the range must exceed 300 before that
    // position can be set and compared later.
    ASSERT_TRUE(settle([&] { return scroll->maximum() > 300; }));
    scroll->setValue(300);
    // The spies are attached after loading and scrolling, so they record only what selecting and
    // handing back cause.
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&rows, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);

    list.holder->toggleTicketSelection(list.fake.stored[5]);
    EXPECT_TRUE(rows.record(5).selected);
    // An empty script has no answer for a dialog; handing back a ticket without a loan phone must
    // not open one.
    ModalScript none({});
    list.screen->findChild<QToolButton *>(u"handBackTicketsButton"_s)->click();
    ASSERT_TRUE(settle([&] { return rows.record(5).ticket.ticketStatus == TicketStatus::closed; }));
    EXPECT_FALSE(rows.record(5).selected);

    // Counts cannot be negative, so a sum of zero means none of the four signals was sent.
    EXPECT_EQ(resets.count() + inserted.count() + removed.count() + moved.count(), 0);
    QList<int> changedRows;
    for (const QList<QVariant> &signal : std::as_const(changed))
        changedRows.append(signal.at(0).toModelIndex().row());
    // One change for selecting and one for handing back: the closed status and the lost selection
    // reach row 5 in a single signal.
    EXPECT_EQ(changedRows, (QList<int>{5, 5}));
    EXPECT_EQ(scroll->value(), 300);
}

// The cards are drawn, not widgets: a click where the card shows its avatar, checkbox or document button, or
// elsewhere on it, does what those controls and the card did.
TEST(TicketListScreen, ClicksOnADrawnCardActAsItsControlsDid)
{
    TicketModel shipped = listedTicket(u"s"_s, u"Bianchi"_s);
    ShippingDocumentModel document;
    document.id = u"d1"_s;
    // One attachment is enough for the card to draw its document button, which one of the cases
    // clicks.
    document.attachments = {AttachmentModel{}};
    shipped.shippingDocument = document;
    enum Where { body, control, documentButton, gapAbove };
    // The last three columns are the expected numbers of opened tickets, selected tickets and
    // opened documents. With another ticket selected first, a left click on the body makes two
    // selected, while a right click leaves it at one.
    const struct
    {
        int width;
        bool selecting; // another ticket is selected first
        Where where;
        Qt::MouseButton button;
        std::size_t opened;
        std::size_t selected;
        std::size_t documents;
    } cases[] = {
        {700, false, body, Qt::LeftButton, 1, 0, 0},     {700, false, control, Qt::LeftButton, 0, 1, 0},
        {1000, false, control, Qt::LeftButton, 0, 1, 0}, {700, false, documentButton, Qt::LeftButton, 0, 0, 1},
        {700, false, body, Qt::RightButton, 0, 1, 0},    {700, false, gapAbove, Qt::LeftButton, 0, 0, 0},
        {700, true, body, Qt::LeftButton, 0, 2, 0},      {700, true, body, Qt::RightButton, 0, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " " << c.selecting << " " << c.where << " " << c.button);
        ListOnScreen list({listedTicket(u"a"_s, u"Rossi"_s), shipped}, c.width);
        // Selects the first row, while the click always goes to the second, so the two cannot
        // cancel each other out.
        if (c.selecting)
            list.holder->toggleTicketSelection(list.fake.stored[0]);
        TicketList *shown = list.screen->list();
        const QModelIndex second = shown->rows().index(1, 0);
        const QRect row = shown->view()->visualRect(second);
        const QString controlName = c.width > TicketList::kWideAbove ? u"ticketSelectBox"_s : u"ticketAvatar"_s;
        // The gap is a point 40 pixels in and 4 down from the row's corner: inside the row but
        // above the card, so a click there must do nothing.
        const QPoint at = c.where == body      ? shown->cards()->cardRect(row, second).center()
                          : c.where == control ? shown->cards()->paintedButton(second, controlName).center()
                          : c.where == documentButton
                              ? shown->cards()->paintedButton(second, u"ticketDocumentButton"_s).center()
                              : row.topLeft() + QPoint(40, 4);
        // Row rectangles from the view are in viewport coordinates, so the events have to go to
        // the viewport for the points to match.
        QWidget *surface = shown->scrollArea()->viewport();
        // A context menu request is an event type of its own in Qt, so it is built and sent
        // directly instead of as a mouse click. It carries the point both in local and in global
        // coordinates.
        if (c.button == Qt::RightButton) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, surface->mapToGlobal(at));
            QApplication::sendEvent(surface, &menu);
        } else {
            QTest::mouseClick(surface, c.button, {}, at);
        }
        EXPECT_EQ(list.opened.size(), c.opened);
        EXPECT_EQ(list.holder->state().selectedTickets.size(), c.selected);
        EXPECT_EQ(list.documents.size(), c.documents);
        if (c.opened) {
            EXPECT_EQ(list.opened.front().id, u"s"_s);
        }
    }
}

// Held for half a second, a card starts the selection, and letting it go then opens nothing.
TEST(TicketListScreen, HoldingACardSelectsIt)
{
    ListOnScreen list(listedTickets(2), 700);
    TicketList *shown = list.screen->list();
    const QModelIndex first = shown->rows().index(0, 0);
    const QPoint at = shown->cards()->cardRect(shown->view()->visualRect(first), first).center();
    QWidget *surface = shown->scrollArea()->viewport();
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    // The button stays down during this wait. The manual clock is not advanced, so the hold is
    // measured in real time.
    ASSERT_TRUE(settle([&] { return list.holder->state().selectedTickets.size() == 1; }));
    // Selection mode is on by now, so a release taken for a tap would toggle the card off again.
    // The count of one below rules that out.
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
    EXPECT_TRUE(list.opened.empty());
    EXPECT_EQ(list.holder->state().selectedTickets.size(), 1u);
}

TEST(TicketListScreen, HandingBackAsksAboutLoanPhonesAndClosesTheOthers)
{
    // Tickets a and b have a loan phone out and c has none, so the dialog must ask about two of
    // the three.
    ListOnScreen list({listedTicket(u"a"_s, u"Rossi"_s, true), listedTicket(u"b"_s, {}, true), listedTicket(u"c"_s)});
    for (const TicketModel &ticket : list.fake.stored)
        list.holder->toggleTicketSelection(ticket);
    auto *handBack = list.screen->findChild<QToolButton *>(u"handBackTicketsButton"_s);

    {
        // The braces end this script before the next one is set up, so each click is answered by
        // its own script.
        ModalScript script({[](QDialog &dialog) { dialog.reject(); }});
        handBack->click();
        EXPECT_EQ(script.dialogsSeen(), 1);
    }
    EXPECT_TRUE(list.fake.statusWrites.empty()) << "cancelling changes nothing";
    EXPECT_EQ(list.holder->state().selectedTickets.size(), 3u);

    QStringList rows;
    ModalScript script({[&rows](QDialog &dialog) {
        auto &loans = dynamic_cast<LoanPhoneReturnDialog &>(dialog);
        // The labels are picked by how their text ends, which leaves out the other texts of the
        // dialog.
        for (QLabel *label : loans.findChildren<QLabel *>())
            if (label->text().endsWith(u"in prestito."_s))
                rows.append(label->text());
        const QList<QCheckBox *> switches = loans.switches();
        // Switches start on, meaning the phone came back. Turning off the second one marks b as
        // not returned.
        EXPECT_TRUE(switches.at(0)->isChecked());
        switches.at(1)->click();
        loans.findChild<QPushButton *>(u"confirmLoanPhonesButton"_s)->click();
    }});
    handBack->click();
    ASSERT_TRUE(settle([&] { return list.holder->state().selectedTickets.empty(); }));
    // A ticket without a customer name is asked about as Cliente.
    EXPECT_EQ(rows, (QStringList{u"Rossi ha un telefono di cortesia in prestito."_s,
                                 u"Cliente ha un telefono di cortesia in prestito."_s}));
    // Only b is skipped, yet the wait above shows that the selection is emptied for all three.
    EXPECT_EQ(list.fake.statusWrites, (std::vector<std::pair<QString, TicketStatus>>{{u"a"_s, TicketStatus::closed},
                                                                                     {u"c"_s, TicketStatus::closed}}));
}

TEST(TicketListScreen, HandingBackWithoutLoanPhonesClosesAtOnceAndDeleteNeedsNoConfirmation)
{
    ListOnScreen list(listedTickets(3));
    list.holder->toggleTicketSelection(list.fake.stored[0]);
    ModalScript none({});
    list.screen->findChild<QToolButton *>(u"handBackTicketsButton"_s)->click();
    ASSERT_TRUE(settle([&] { return list.fake.statusWrites.size() == 1; }));
    list.holder->toggleTicketSelection(list.fake.stored[1]);
    list.screen->findChild<QToolButton *>(u"deleteTicketsButton"_s)->click();
    // That t1 alone is removed also shows that t0 left the selection when it was closed; otherwise
    // it would be deleted too.
    ASSERT_TRUE(settle([&] { return list.fake.removed == QStringList{u"t1"_s}; }));
    EXPECT_EQ(none.dialogsSeen(), 0);
}

TEST(TicketListScreen, ScrollingNear200PxFromTheEndLoadsTheNextPage)
{
    // The first page of 20 out of 45 is full, so the list cannot know its end and shows the
    // progress row.
    ListOnScreen list(listedTickets(45), 1000);
    QScrollBar *scroll = list.screen->list()->scrollArea()->verticalScrollBar();
    ASSERT_NE(list.screen->list()->progressRow(), nullptr) << "more pages may come";
    ASSERT_TRUE(settle([&] { return scroll->maximum() > 400; }));
    const std::size_t start = list.fetches();
    // One pixel short of the limit must not load. Exactly 200 from the end does, which brings the
    // list to 40 tickets with a fetch at offset 20.
    scroll->setValue(scroll->maximum() - 201);
    EXPECT_EQ(list.fetches(), start);
    scroll->setValue(scroll->maximum() - 200);
    ASSERT_TRUE(settle([&] { return list.holder->state().tickets.size() == 40; }));
    EXPECT_EQ(list.fake.fetches.back().offset, 20);
}

TEST(ShippingDocumentFiles, OneFileOpensAtOnceAndSeveralAreListedWithTheirSizes)
{
    // A kilobyte is 1024 bytes here: 1536 / 1024 gives 1.5.
    EXPECT_EQ(fileSizeInKilobytes(1536), u"1.5 KB"_s);
    ShippingDocumentModel document;
    document.id = u"d1"_s;
    AttachmentModel pdf;
    pdf.name = u"DDT_12"_s;
    pdf.extension = u"pdf"_s;
    pdf.fileSize = 1536;
    document.attachments = {pdf};
    ModalScript none({});
    // The result is the position of the file among the attachments. With a single file it is 0,
    // and no dialog opens.
    EXPECT_EQ(chooseShippingDocumentFile(nullptr, document), 0);
    EXPECT_EQ(none.dialogsSeen(), 0);

    // Copied from the first file, so it has the same size and both rows read 1.5 KB.
    AttachmentModel photo = pdf;
    photo.name = u"collo"_s;
    photo.extension = u"jpg"_s;
    document.attachments.append(photo);
    QStringList rows;
    ModalScript pick({[&rows](QDialog &dialog) {
        auto *list = dialog.findChild<QListWidget *>(u"shippingDocumentFiles"_s);
        for (int row = 0; row < list->count(); ++row)
            rows.append(list->item(row)->text());
        // Emitting the signal stands for the user's click on the second row, which closes the
        // dialog with result 1.
        Q_EMIT list->itemClicked(list->item(1));
    }});
    EXPECT_EQ(chooseShippingDocumentFile(nullptr, document), 1);
    EXPECT_EQ(rows, (QStringList{u"DDT_12\n1.5 KB"_s, u"collo\n1.5 KB"_s}));
}

} // namespace
} // namespace korvan
