/*
 * Drives the operation list page as a user would and checks what it shows and what it asks of its
 * backend. The fixture builds a real cubit and screen over a fake page source, a manual clock and
 * callbacks that only record. A test sets up its data first, then calls build, acts on the
 * widgets, and waits for the state to settle before it compares texts, row counts and the log of
 * reads. Both layouts share one row model, so the helpers first find out which list is visible and
 * then work on that one.
 */
#include "features/operations/ui/operation_list_screen.h"

#include "holder_test_support.h"
#include "pending_answer.h"

#include "core/time/manual_clock.h"
#include "core/widgets/card_list_view.h"
#include "core/widgets/pull_to_refresh.h"
#include "features/operations/blocs/operation_list_cubit.h"
#include "features/operations/ui/operation_card_delegate.h"
#include "run_task.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using korvan::testing::settle;

const QString kStore = u"5f0c6a0e-3b1d-4c7e-9a51-2d7f1e0b9c44"_s;

// One read as the backend received it. Tests compare the last entry to see what an action asked
// for, and the number of entries to see that an action asked for nothing.
struct Asked
{
    // Pages count from 1: page 1 at size 25 covers operations 0 to 24.
    int page = 0;
    // Empty when the read is not narrowed to one store.
    std::optional<QString> storeId;
    OperationPageFilters filters;
    int size = 0;
};

// A bare operation numbered from zero across the whole company, so page 2 at size 25 starts at
// op-25. Customer, staff and details are not set here, which lets a test see the placeholder texts
// unless it fills them in.
OperationModel operation(int index)
{
    OperationModel o;
    o.id = u"op-%1"_s.arg(index);
    o.reference = u"Pratica %1"_s.arg(index);
    o.createdAt = QDateTime(QDate(2026, 12, 10), QTime(10, 0));
    return o;
}

// The list page over a holder whose backend answers at once from a company of `total` operations.
class OperationListScreenTest : public ::testing::Test
{
protected:
    // Set total and made before calling this, because the first read is answered in here. Returns
    // once that first page is in.
    void build(int width, std::optional<OperationFilterParams> initial = {})
    {
        cubit = std::make_shared<OperationListCubit>(OperationListCubit::Sources{
            .fetchPage =
                [this](QString, int size, int number, std::optional<QString> store, OperationPageFilters filters) {
                    // Logged before the answer is made, so a slow read that is still waiting
                    // already counts as asked.
                    asked.push_back(Asked{number, store, filters, size});
                    const auto reply = [this, size, number] {
                        PaginatedOperations page{{}, total};
                        // Yields the slice of the company that the page covers, cut off at total.
                        // With 132 operations, page 6 at size 25 runs from 125 up to but not
                        // including 132, so it holds 7; with a total of 0 the loop never runs and
                        // the page is empty.
                        for (int i = (number - 1) * size; i < std::min<qint64>(total, number * size); ++i)
                            page.operations.append(made ? made(i) : operation(i));
                        return page;
                    };
                    // The flag is read on each call, so a test can load its first pages at once
                    // and switch to held answers later.
                    return slow ? testing::afterTurn(slowAnswers.next(), reply) : testing::atOnce(reply);
                },
            .companyId = [] { return std::optional(u"company-1"_s); },
            .followChanges = [this](QObject *, std::function<void()> changed) { announce = std::move(changed); },
        });
        screen = std::make_unique<OperationListScreen>(
            cubit, initial, clock,
            OperationListScreen::Actions{
                .openOperation = [this](const OperationModel &o) { opened.push_back(o.id.value_or(QString())); },
                .newOperation = [this](QWidget *) { ++newOperations; },
                .showFilters =
                    [this](QWidget *, const OperationFilterParams &current,
                           std::function<void(const OperationFilterParams &)> apply, std::function<void()> reset) {
                        // No sheet opens here. The filters it would start from and its two
                        // callbacks are kept, so the test itself plays the sheet by calling them
                        // when it likes.
                        sheetOpenedOn = current;
                        applyFromSheet = std::move(apply);
                        resetFromSheet = std::move(reset);
                    }},
            nullptr);
        screen->resize(width, 800);
        // The lookups below count only visible widgets, and a widget inside a window that was not
        // shown is never visible.
        screen->show();
        settled();
    }

    void settled()
    {
        // The log is never cleared, so its half of the condition matters only for the first read,
        // before which the state may not be loading yet. After that the wait hangs on the status
        // alone.
        settle([&] { return !asked.empty() && cubit->state().status != ListStatus::loading; });
        // Lets layout and other events queued by the new state run, so that visibility and
        // geometry are up to date for the checks.
        QCoreApplication::processEvents();
    }

    // Finds the first widget of this name that is really on screen, or null. Hidden ones are
    // passed over, so a null result means "not shown" and not "does not exist"; tests use it both
    // ways.
    template<typename W = QWidget>
    W *visible(const QString &name) const
    {
        for (W *widget : screen->findChildren<W *>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // The cards of the layout shown: the grid's on a wide window, the list's on a narrow one.
    [[nodiscard]] CardListView *shownCards() const
    {
        return screen->grid()->isVisible()     ? screen->grid()
               : screen->column()->isVisible() ? screen->column()
                                               : nullptr;
    }

    // Counts the rows of the model, not the cards that fit in the window. It is 0 when neither
    // list is shown, even if the model still holds rows.
    [[nodiscard]] int cardCount() const { return shownCards() ? int(screen->rows().rowCount()) : 0; }

    // Each list has its own delegate, so text and geometry must come from the one that belongs to
    // the visible list. When neither list is visible this falls to the column's.
    [[nodiscard]] OperationCardDelegate *delegate() const
    {
        return shownCards() == screen->grid() ? screen->gridCards() : screen->columnCards();
    }

    // Where the card of a row is drawn, on its list's drawing area.
    [[nodiscard]] QRect card(int row) const
    {
        const QModelIndex index = screen->rows().index(row, 0);
        // The cell's rectangle follows the scroll position and the delegate then gives the card
        // within it. Take it again after scrolling, since an earlier result points to the old
        // place.
        return delegate()->cardRect(shownCards()->visualRect(index), index);
    }

    // Clicks the middle of the card through the viewport, which is what receives an item view's
    // mouse events. The row has to be scrolled into view.
    void clickCard(int row) const
    {
        QTest::mouseClick(shownCards()->viewport(), Qt::LeftButton, {}, card(row).center());
    }

    QString text(const QString &name) const
    {
        // A missing label gives a marker text, so the comparison fails with a readable message
        // instead of a null pointer crash.
        QLabel *label = visible<QLabel>(name);
        return label ? label->text() : u"<none>"_s;
    }

    qint64 total = 132;
    // Makes the operation for an index; while it is empty the plain one is used.
    std::function<OperationModel(int)> made;
    // With a slow backend each read waits for its answer here.
    bool slow = false;
    // Reads made while slow is set queue here and are answered by position, the first one being 0.
    // Its count leaves out the reads answered at once.
    testing::PendingAnswers<bool> slowAnswers;
    // Calling this plays a change in the company's operations, as the cubit's change source would
    // report it.
    std::function<void()> announce;
    // Time moves only when a test advances it, so waits run by this clock need no real sleeping.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::vector<Asked> asked;
    std::shared_ptr<OperationListCubit> cubit;
    // Declared after the cubit and the log, so it is destroyed before them.
    std::unique_ptr<OperationListScreen> screen;
    std::vector<QString> opened;
    int newOperations = 0;
    std::optional<OperationFilterParams> sheetOpenedOn;
    std::function<void(const OperationFilterParams &)> applyFromSheet;
    std::function<void()> resetFromSheet;
};

// 132 operations at 25 a page make 6 pages, five full ones and a last one of 7. The walk goes from
// first to second to last page, because the footer's buttons must be disabled at the two ends and
// enabled between them.
TEST_F(OperationListScreenTest, WideLayoutShowsOnePageInAGridWithItsFooter)
{
    build(1280);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].page, 1);
    EXPECT_FALSE(asked[0].storeId) << "the whole company, not the session's store";
    ASSERT_NE(visible(u"operationGridArea"_s), nullptr);
    EXPECT_EQ(cardCount(), 25);
    EXPECT_EQ(card(0).height(), 185);
    EXPECT_LE(card(0).width(), 420);
    EXPECT_EQ(text(u"operationFooterRange"_s), u"1-25 di 132 pratiche totali"_s);
    EXPECT_EQ(text(u"operationFooterPage"_s), u"Pagina 1 di 6"_s);
    EXPECT_FALSE(visible<QToolButton>(u"operationPreviousPage"_s)->isEnabled());

    visible<QToolButton>(u"operationNextPage"_s)->click();
    settled();
    EXPECT_EQ(asked.back().page, 2);
    EXPECT_EQ(text(u"operationFooterRange"_s), u"26-50 di 132 pratiche totali"_s);
    EXPECT_TRUE(visible<QToolButton>(u"operationFirstPage"_s)->isEnabled());

    visible<QToolButton>(u"operationLastPage"_s)->click();
    settled();
    EXPECT_EQ(asked.back().page, 6);
    // Five full pages cover 125 operations, which leaves 7 for the sixth.
    EXPECT_EQ(cardCount(), 7);
    EXPECT_EQ(text(u"operationFooterRange"_s), u"126-132 di 132 pratiche totali"_s);
    EXPECT_FALSE(visible<QToolButton>(u"operationNextPage"_s)->isEnabled());
    EXPECT_FALSE(visible<QToolButton>(u"operationLastPage"_s)->isEnabled());
}

TEST_F(OperationListScreenTest, NarrowLayoutAppendsNearTheEndOfTheList)
{
    build(600);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].page, 1);
    auto *area = visible<QAbstractScrollArea>(u"operationListArea"_s);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(cardCount(), 25);
    EXPECT_NE(visible(u"operationListMore"_s), nullptr) << "more rows wait below";
    EXPECT_EQ(visible(u"operationPaginationFooter"_s), nullptr);

    QScrollBar *bar = area->verticalScrollBar();
    // Without room to scroll, the fractions of the range used next would all be 0 and prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(asked.size(), 1u) << "half way down asks nothing";
    // Just past nine tenths of the range. The maximum is the one for 25 rows; it grows once the
    // next page is appended.
    bar->setValue(bar->maximum() * 9 / 10 + 1);
    settled();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].page, 2);
    EXPECT_EQ(cardCount(), 50);
    EXPECT_GT(bar->value(), 0) << "the reader stays where they were";

    (void)cubit->loadNextPageMobile();
    // The third page is asked through the cubit instead of by scrolling, and the wait makes sure
    // all 75 rows are in before the layout changes.
    ASSERT_TRUE(settle([&] { return cardCount() == 75; }));
    screen->resize(1280, 800);
    QCoreApplication::processEvents();
    EXPECT_NE(visible(u"operationGridArea"_s), nullptr) << "widening the window switches to the grid";
    // The grid shows the page the reader had reached, and its footer counts that page.
    ASSERT_TRUE(settle([&] { return cardCount() == 25; }));
    EXPECT_EQ(asked.back().page, 3);
    // Page 3 starts after two pages of 25, hence 51 to 75, even though the narrow list had shown
    // rows 1 to 75 together.
    EXPECT_EQ(text(u"operationFooterRange"_s), u"51-75 di 132 pratiche totali"_s);
    EXPECT_EQ(text(u"operationFooterPage"_s), u"Pagina 3 di 6"_s);
}

// With pages 1 to 3 on the narrow list, a change reads them again from page 1 and the reader stays on the rows they
// were reading. Pressing at the top of the list and dragging down reads page 1 alone again, its spinner turning
// until the answer has come; that press is no tap on the card under it.
TEST_F(OperationListScreenTest, TheNarrowListKeepsItsRowsAfterAChangeAndRefreshesWhenPulledDown)
{
    build(600);
    for (const int shown : {50, 75}) {
        (void)cubit->loadNextPageMobile();
        // Waiting inside the loop keeps the reads apart: 25 rows come from build, then 50, then
        // 75, which makes three reads in the log.
        ASSERT_TRUE(settle([&] { return cardCount() == shown; }));
    }
    QScrollBar *bar = screen->column()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();
    ASSERT_TRUE(announce);
    announce();
    // The status may still be ready from the read before, so the wait also asks for the fourth
    // entry in the log.
    ASSERT_TRUE(settle([&] { return asked.size() == 4u && cubit->state().status == ListStatus::ready; }));
    EXPECT_EQ(asked.back().page, 1);
    // One read of 75 rows replaces the three pages. Reading only 25 would shorten the list and
    // lose the reader's place.
    EXPECT_EQ(asked.back().size, 75);
    EXPECT_EQ(cardCount(), 75);
    EXPECT_EQ(screen->rows().record(0).id, u"op-0"_s);
    EXPECT_EQ(bar->value(), position);

    // Must come before the press point is worked out, because the card's rectangle depends on the
    // scroll position.
    bar->setValue(0);
    // Holds the refresh open so that the spinner can be seen turning; an answer given at once
    // could end it before the check.
    slow = true;
    QWidget *area = screen->column()->viewport();
    const QPoint pressed = card(0).topLeft() + QPoint(40, 4);
    // Four pixels beyond the pull distance, enough to count as a pull.
    const QPoint released = pressed + QPoint(0, PullToRefresh::kPullDistance + 4);
    QTest::mousePress(area, Qt::LeftButton, {}, pressed);
    QTest::mouseMove(area, released);
    QTest::mouseRelease(area, Qt::LeftButton, {}, released);
    ASSERT_EQ(slowAnswers.asked(), 1);
    EXPECT_EQ(asked.back().size, 25);
    EXPECT_TRUE(screen->pullToRefresh()->indicator()->isVisible());
    EXPECT_TRUE(opened.empty()) << "the pull opened a card";
    slowAnswers.resolve(0, true);
    ASSERT_TRUE(settle([&] { return !screen->pullToRefresh()->isRefreshing(); }));
    EXPECT_FALSE(screen->pullToRefresh()->indicator()->isVisible());
    // Only page 1 was read again, so the 75 rows shrink to 25.
    EXPECT_EQ(cardCount(), 25);

    // A short drag is no pull.
    QTest::mousePress(area, Qt::LeftButton, {}, pressed);
    QTest::mouseMove(area, pressed + QPoint(0, PullToRefresh::kPullDistance / 2));
    QTest::mouseRelease(area, Qt::LeftButton, {}, pressed + QPoint(0, PullToRefresh::kPullDistance / 2));
    // The backend is still slow, so a read started by the short drag would have raised this count
    // to 2.
    EXPECT_EQ(slowAnswers.asked(), 1);
    EXPECT_FALSE(screen->pullToRefresh()->indicator()->isVisible());
}

// Wide or narrow goes by the window: in a 1000-pixel window the page beside the menu is narrower than 900 and still
// shows the grid; a window below 900 shows the list.
TEST_F(OperationListScreenTest, TheWindowsWidthChoosesTheGrid)
{
    build(1280);
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto *menu = new QWidget(&window);
    menu->setFixedWidth(260);
    row->addWidget(menu);
    row->addWidget(screen.get());
    // Beside the 260-pixel menu the screen gets at most 740, 639 and 640 pixels. The pair 899 and
    // 900 pins the limit: 900 itself is already wide.
    for (const auto &[windowWidth, grid] : {std::pair{1000, true}, std::pair{899, false}, std::pair{900, true}}) {
        SCOPED_TRACE(windowWidth);
        window.resize(windowWidth, 800);
        window.show();
        QCoreApplication::processEvents();
        // Shows that the screen's own width cannot be what picks the grid, as it is below 900 in
        // all three cases.
        ASSERT_LT(screen->width(), 900);
        EXPECT_EQ(screen->isWide(), grid);
        EXPECT_EQ(visible(u"operationGridArea"_s) != nullptr, grid);
    }
    // The layout made the window the screen's parent, and a QWidget deletes its children. The
    // screen must be detached before the local window goes out of scope, or it would be deleted
    // there and again by the fixture's unique_ptr.
    row->removeWidget(screen.get());
    screen->setParent(nullptr);
}

TEST_F(OperationListScreenTest, CardsTellTheOperationAtAGlance)
{
    total = 3;
    // Operation 0 lacks reference, customer and staff, and has one full detail and one empty one,
    // to bring out the fallback texts. The others have a customer and staff but no details.
    made = [](int i) {
        OperationModel o = operation(i);
        if (i == 0) {
            o.reference.clear();
            o.isBusiness = true;
            o.status = OperationStatus::waitingForSupport;
            OperationDetailModel energy;
            energy.type = OperationType::energy;
            energy.subType = u"Luce"_s;
            energy.quantity = 2;
            ProviderModel provider;
            provider.name = u"Nerox"_s;
            energy.provider = provider;
            OperationDetailModel bare;
            o.details = {energy, bare};
        } else {
            CustomerModel customer;
            customer.name = u"Mario Rossi"_s;
            o.customer = customer;
            o.staffDisplayName = u"Anna"_s;
        }
        return o;
    };
    build(1280);
    ASSERT_EQ(cardCount(), 3);
    // Cards are painted by the delegate and are not widgets, so their texts are asked of it by
    // name and cannot be found with the label helper.
    const auto in = [this](int row, const QString &name) {
        return delegate()->texts(screen->rows().index(row, 0), name);
    };
    const int first = 0;
    EXPECT_EQ(in(first, u"operationCardReference"_s), QStringList{u"Senza Riferimento"_s});
    EXPECT_EQ(in(first, u"operationCardCustomer"_s), QStringList{u"Cliente sconosciuto"_s});
    EXPECT_EQ(in(first, u"operationCardKind"_s), QStringList{u"Business"_s});
    // The full detail joins type, subtype and quantity, while the one with nothing set still gets
    // a line with a general word.
    EXPECT_EQ(in(first, u"operationCardDetail"_s), (QStringList{u"Energy (Luce) ×2"_s, u"Dettaglio"_s}));
    EXPECT_EQ(in(first, u"operationCardProvider"_s), QStringList{u"Nerox"_s});
    EXPECT_EQ(in(first, u"operationCardStaff"_s), QStringList{u"Assegnato"_s});
    EXPECT_EQ(in(first, u"operationCardStatus"_s), QStringList{u"In attesa di supporto"_s});
    EXPECT_EQ(in(first, u"operationCardDate"_s), QStringList{u"10/12/2026"_s});
    const int second = 1;
    EXPECT_EQ(in(second, u"operationCardCustomer"_s), QStringList{u"Mario Rossi"_s});
    EXPECT_EQ(in(second, u"operationCardKind"_s), QStringList{u"Privato"_s});
    EXPECT_EQ(in(second, u"operationCardNoDetails"_s), QStringList{u"Nessun dettaglio"_s});
    EXPECT_EQ(in(second, u"operationCardStaff"_s), QStringList{u"Anna"_s});

    clickCard(second);
    EXPECT_EQ(opened, std::vector<QString>{u"op-1"_s});
}

TEST_F(OperationListScreenTest, ALongPressStartsASelectionThatOutlivesPages)
{
    build(1280);
    QTest::mousePress(shownCards()->viewport(), Qt::LeftButton, {}, card(2).center());
    // The last argument makes QTest wait 700 real milliseconds before the release, which turns the
    // press into a long one. The release point is worked out before that wait, and lies on the
    // same card away from where the press was.
    QTest::mouseRelease(shownCards()->viewport(), Qt::LeftButton, {}, card(2).topLeft() + QPoint(20, 20), 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(screen->selectedIds(), QSet<QString>{u"op-2"_s});
    EXPECT_EQ(text(u"operationSelectionTitle"_s), u"1 selezionate"_s);
    EXPECT_EQ(visible(u"operationAddButton"_s), nullptr);
    ASSERT_NE(visible<QToolButton>(u"operationBulkStatusButton"_s), nullptr);
    EXPECT_EQ(visible<QToolButton>(u"operationBulkStatusButton"_s)->toolTip(), u"Cambia Stato Massivo"_s);

    // Two more taps join op-2 from the long press, which gives the 3 in the title.
    clickCard(4);
    clickCard(5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.empty()) << "while selecting, a tap toggles";
    EXPECT_EQ(text(u"operationSelectionTitle"_s), u"3 selezionate"_s);

    // Looked up without regard to visibility, so this step does not depend on the footer being
    // shown during a selection.
    screen->findChild<QToolButton *>(u"operationNextPage"_s)->click();
    settled();
    // Page 2 holds op-25 to op-49, so none of the selected op-2, op-4 and op-5 is among its rows.
    EXPECT_EQ(screen->selectedIds().size(), 3) << "the selection holds ids across pages";
    visible<QToolButton>(u"operationSelectionClose"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->selectedIds().isEmpty());
    EXPECT_NE(visible(u"operationAddButton"_s), nullptr);
    visible<QPushButton>(u"operationAddButton"_s)->click();
    EXPECT_EQ(newOperations, 1);
}

// A reload that brings one operation changed changes its row alone, in place: the grid is never reset.
TEST_F(OperationListScreenTest, AReloadChangesOnlyTheRowOfTheChangedOperation)
{
    OperationStatus third = OperationStatus::draft;
    // Captures the status by reference, so assigning it later changes what the next read returns
    // for op-3 and nothing else.
    made = [&third](int i) {
        OperationModel o = operation(i);
        if (i == 3)
            o.status = third;
        return o;
    };
    build(1280);
    const RecordTableModel<OperationListRow> &rows = screen->rows();
    // The spies are attached after build, so the signals of the first load are not counted.
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&rows, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);

    third = OperationStatus::success;
    visible<QToolButton>(u"operationRefreshButton"_s)->click();
    ASSERT_TRUE(settle([&] { return rows.record(3).operation.status == OperationStatus::success; }));
    // Counts cannot be negative, so a sum of 0 proves that none of the four signals came.
    EXPECT_EQ(resets.count() + inserted.count() + removed.count() + moved.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    // The first argument of dataChanged is the top left index of the changed range.
    EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 3);
    EXPECT_EQ(delegate()->texts(rows.index(3, 0), u"operationCardStatus"_s), QStringList{u"OK"_s});
}

TEST_F(OperationListScreenTest, FiltersShowAsBadgeAndChipsEachWithItsWayOut)
{
    const DateTimeRange december{QDateTime(QDate(2026, 12, 1), QTime(0, 0)),
                                 QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))};
    OperationFilterParams target =
        OperationFilterParams::fromTargetCategory(u"calcio"_s, u"Calcio"_s, u"s1"_s, december, kStore, u"Anna"_s);
    target.searchTerm = u"rossi"_s;
    build(1280, target);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().storeId, kStore);
    EXPECT_EQ(asked.back().filters.searchTerm, u"rossi"_s);
    EXPECT_EQ(visible<QLineEdit>(u"operationSearchField"_s)->text(), u"rossi"_s) << "a link's search shows";
    // This is not the number of chips: four are read below, and the store has none.
    EXPECT_EQ(text(u"operationFilterBadge"_s), u"6"_s);
    const auto chip = [&](const QString &name) {
        QWidget *box = visible(name);
        // The label inside has the same name in every chip, so the chip's own box must be found
        // first and searched.
        return box ? box->findChild<QLabel *>(u"operationFilterChipText"_s)->text() : u"<none>"_s;
    };
    EXPECT_EQ(chip(u"operationFilterChip_type"_s), u"Obiettivo: Calcio"_s);
    EXPECT_EQ(chip(u"operationFilterChip_staff"_s), u"Addetto: Anna"_s);
    EXPECT_EQ(chip(u"operationFilterChip_period"_s), u"01/12/2026 - 31/12/2026"_s);
    EXPECT_EQ(chip(u"operationFilterChip_search"_s), u"\"rossi\""_s);

    // One chip stands for the whole target: closing it leaves category, detail type and subtype
    // all empty.
    visible(u"operationFilterChip_type"_s)->findChild<QToolButton *>()->click();
    settled();
    EXPECT_FALSE(cubit->state().categoryKey);
    EXPECT_FALSE(cubit->state().detailType);
    EXPECT_FALSE(cubit->state().subType);
    EXPECT_EQ(cubit->state().storeId, kStore) << "the store has no chip and stays";
    EXPECT_EQ(visible(u"operationFilterChip_type"_s), nullptr);

    visible(u"operationFilterChip_search"_s)->findChild<QToolButton *>()->click();
    settled();
    EXPECT_FALSE(cubit->state().searchTerm);
    // The field may be hidden once the search is gone, so it is looked up whether visible or not;
    // its text must be empty too, not just the state.
    EXPECT_EQ(screen->findChild<QLineEdit *>(u"operationSearchField"_s)->text(), QString());

    visible<QToolButton>(u"operationFilterButton"_s)->click();
    ASSERT_TRUE(sheetOpenedOn);
    EXPECT_EQ(*sheetOpenedOn, cubit->state().toFilterParams());
    // Starts from the current filters and changes one, as a sheet would, so the others are handed
    // back as they were.
    OperationFilterParams fromSheet = *sheetOpenedOn;
    fromSheet.detailType = OperationType::fin;
    applyFromSheet(fromSheet);
    settled();
    EXPECT_EQ(asked.back().filters.detailType, OperationType::fin);
    resetFromSheet();
    settled();
    EXPECT_FALSE(cubit->state().hasActiveFilters());
    EXPECT_EQ(visible(u"operationActiveFilters"_s), nullptr);
    EXPECT_EQ(visible(u"operationFilterBadge"_s), nullptr);
    EXPECT_EQ(visible(u"operationClearFiltersButton"_s), nullptr);
}

TEST_F(OperationListScreenTest, SearchWaitsForTypingToPause)
{
    build(1280);
    visible<QToolButton>(u"operationSearchToggle"_s)->click();
    auto *field = visible<QLineEdit>(u"operationSearchField"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), u"Cerca per cliente, nota o riferimento..."_s);
    QTest::keyClicks(field, u"ros"_s);
    // The pause of 300 is too short to start a search, and the next key starts the wait anew.
    // After the second 300, 600 have passed since the first word part but only 300 since the last
    // key, so nothing is asked yet; the final 100 brings it to 400 and the search goes out.
    clock->advance(std::chrono::milliseconds(300));
    QTest::keyClicks(field, u"si"_s);
    clock->advance(std::chrono::milliseconds(300));
    EXPECT_EQ(asked.size(), 1u) << "nothing asked while typing";
    clock->advance(std::chrono::milliseconds(100));
    settled();
    // One read for the whole word, with none for the half "ros".
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back().filters.searchTerm, u"rossi"_s);
    EXPECT_EQ(visible<QToolButton>(u"operationSearchToggle"_s)->toolTip(), u"Chiudi ricerca"_s);

    // The same button closes the search, which also drops the term and reads the list again
    // without it.
    visible<QToolButton>(u"operationSearchToggle"_s)->click();
    settled();
    EXPECT_EQ(visible(u"operationSearchField"_s), nullptr);
    EXPECT_FALSE(asked.back().filters.searchTerm);
}

TEST_F(OperationListScreenTest, EmptyViewsSayWhyAndOfferTheWayOut)
{
    // With no operations at all, each read succeeds with an empty page, so the empty view shown is
    // not an error.
    total = 0;
    build(1280);
    EXPECT_EQ(text(u"operationEmptyText"_s), u"Nessuna pratica trovata."_s);
    EXPECT_EQ(visible<QPushButton>(u"operationEmptyButton"_s)->text(), u"Ricarica"_s);
    visible<QPushButton>(u"operationEmptyButton"_s)->click();
    settled();
    // Without filters the button reads again: one read from build and one from the click.
    EXPECT_EQ(asked.size(), 2u);

    OperationFilterParams mnp;
    // The fake backend does not apply filters; the page stays empty because total is 0. What
    // changes is the state, and with it the text and what the button does.
    mnp.detailType = OperationType::mnp;
    (void)cubit->applyFilterParams(mnp);
    settled();
    EXPECT_EQ(text(u"operationEmptyText"_s), u"Nessuna operazione trovata con i filtri attuali."_s);
    EXPECT_EQ(visible<QPushButton>(u"operationEmptyButton"_s)->text(), u"Azzera filtri"_s);
    visible<QPushButton>(u"operationEmptyButton"_s)->click();
    settled();
    EXPECT_FALSE(cubit->state().hasActiveFilters());
}

} // namespace
} // namespace korvan
