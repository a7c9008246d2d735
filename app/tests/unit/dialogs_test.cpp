/*
 * Drives the picker and confirm dialogs with key presses, clicks and theme changes, then reads
 * their results, signals and widgets. Picker tests run over a fixed list or over PendingSearches,
 * where the test releases each answer by index and so can stage late, failed and out-of-order
 * ones. Tests that ask a question queue the reply first, because the call returns only once the
 * dialog is gone. Most dialogs share the themed parent that the fixture sets up.
 */
#include "core/data/app_exception.h"
#include "core/theme/korvan_theme.h"
#include "core/time/manual_clock.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "core/widgets/dialogs/picker_item_delegate.h"

#include "run_task.h"

#include <qcoro/qcorofuture.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

// Tests count on the order and shape of these rows: 0 and 1 have a second line, 1 has a colour, 2
// an icon and 3 only its text. Changing one affects the filter results, the chosen ids and the row
// heights expected below.
const std::vector<PickerItem> kStaff{
    {.id = u"1"_s, .text = u"Mario Rossi"_s, .subtitle = u"Negozio Roma"_s},
    {.id = u"2"_s, .text = u"Giulia Bianchi"_s, .subtitle = u"Negozio Milano"_s, .colour = QColor(0xFF4CAF50)},
    {.id = u"3"_s, .text = u"Luca Verdi"_s, .icon = KorvanIcon::work},
    {.id = u"4"_s, .text = u"Anna Romano"_s},
};

QStringList texts(const std::vector<PickerItem> &items)
{
    QStringList result;
    for (const PickerItem &item : items)
        result << item.text;
    return result;
}

// A parent under the program's light theme, as the dialogs find it in the running program.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override { applyKorvanTheme(m_parent, korvanLightTheme()); }

    // Outlives the dialogs a test body keeps on the stack, so each of them leaves its parent
    // before the parent would delete its children.
    QWidget m_parent;
};

// ---- The picker over a fixed list ---------------------------------------------------------------

using PickerTest = DialogTest;

TEST_F(PickerTest, ShowsEveryItemAtFirstAndFiltersOnTextAndSubtitleIgnoringCase)
{
    PickerDialog picker({.title = u"Chi sei?"_s}, PickerDialog::searchIn(kStaff), &m_parent);
    // Read straight after construction: the fixed search fills the list without the test running
    // the event loop.
    EXPECT_EQ(texts(picker.shownItems()), texts(kStaff));
    EXPECT_EQ(picker.list()->model()->rowCount(), 4);
    EXPECT_EQ(picker.findChild<QLabel *>(u"dialogTitle"_s)->text(), u"Chi sei?"_s);
    EXPECT_EQ(picker.searchField()->placeholderText(), u"Cerca..."_s);

    // "ROM" finds Mario Rossi through his subtitle "Negozio Roma" and Anna Romano through her
    // name. Spaces around a query are ignored, and an empty query brings back all four rows.
    const std::vector<std::pair<QString, QStringList>> cases{
        {u"ROM"_s, {u"Mario Rossi"_s, u"Anna Romano"_s}},
        {u"milano"_s, {u"Giulia Bianchi"_s}},
        {u"  verdi "_s, {u"Luca Verdi"_s}},
        {u"zzz"_s, {}},
        {u""_s, texts(kStaff)},
    };
    for (const auto &[query, expected] : cases) {
        // Key clicks add to the text already there, so without this the second query would be
        // "ROMmilano".
        picker.searchField()->clear();
        QTest::keyClicks(picker.searchField(), query);
        EXPECT_EQ(texts(picker.shownItems()), expected) << query.toStdString();
        EXPECT_EQ(picker.list()->model()->rowCount(), expected.size()) << query.toStdString();
        // The picker is never shown here, so isVisible would be false for each child; isVisibleTo
        // tells whether the label would show along with the picker.
        EXPECT_EQ(picker.statusLabel()->isVisibleTo(&picker), expected.isEmpty()) << query.toStdString();
    }
    QTest::keyClicks(picker.searchField(), u"zzz"_s);
    EXPECT_EQ(picker.statusLabel()->text(), u"Nessun risultato"_s);
}

TEST_F(PickerTest, ArrowKeysMoveThroughTheItemsWhileTypingAndEnterTakesTheCurrentOne)
{
    PickerDialog picker({.title = u"Addetto"_s}, PickerDialog::searchIn(kStaff), &m_parent);
    QSignalSpy chosen(&picker, &PickerDialog::itemChosen);
    EXPECT_EQ(picker.currentRow(), 0);
    // From row 0, two steps down and one up pass through rows 1 and 2 and end on row 1, Giulia
    // Bianchi, whose id is 2. The keys go to the search field, which keeps the focus while the
    // list moves.
    QTest::keyClick(picker.searchField(), Qt::Key_Down);
    QTest::keyClick(picker.searchField(), Qt::Key_Down);
    QTest::keyClick(picker.searchField(), Qt::Key_Up);
    EXPECT_EQ(picker.currentRow(), 1);
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    ASSERT_TRUE(picker.chosenItem().has_value());
    EXPECT_EQ(picker.chosenItem()->id, u"2"_s);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().value<PickerItem>().id, u"2"_s);
    EXPECT_FALSE(picker.actionChosen());
}

TEST_F(PickerTest, EnterAfterFilteringTakesTheFirstMatchAndAClickTakesItsRow)
{
    PickerDialog typed({.title = u"Addetto"_s}, PickerDialog::searchIn(kStaff), &m_parent);
    QTest::keyClicks(typed.searchField(), u"anna"_s);
    // The keypad's Enter, where other tests use Return. The filter leaves one row, and it is
    // current without an arrow key being pressed.
    QTest::keyClick(typed.searchField(), Qt::Key_Enter);
    ASSERT_TRUE(typed.chosenItem().has_value());
    EXPECT_EQ(typed.chosenItem()->text, u"Anna Romano"_s);

    PickerDialog clicked({.title = u"Addetto"_s}, PickerDialog::searchIn(kStaff), &m_parent);
    clicked.show();
    QListView *list = clicked.list();
    // An item view takes its mouse events on the viewport, and visualRect gives the row's place in
    // the viewport's coordinates. Row 2 is the item with id 3.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    ASSERT_TRUE(clicked.chosenItem().has_value());
    EXPECT_EQ(clicked.chosenItem()->id, u"3"_s);
}

TEST_F(PickerTest, EscapeOrEnterOnNoMatchChoosesNothingAndKeepsTheText)
{
    PickerDialog picker({.title = u"Addetto"_s}, PickerDialog::searchIn(kStaff), &m_parent);
    QTest::keyClicks(picker.searchField(), u"nessuno"_s);
    // No row matches, so there is nothing to take: Return leaves the typed text alone, ready to be
    // corrected.
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    EXPECT_FALSE(picker.chosenItem().has_value());
    EXPECT_EQ(picker.searchField()->text(), u"nessuno"_s);
    picker.show();
    QTest::keyClick(picker.searchField(), Qt::Key_Escape);
    EXPECT_EQ(picker.result(), QDialog::Rejected);
    EXPECT_FALSE(picker.chosenItem().has_value());
    EXPECT_FALSE(picker.actionChosen());
}

TEST_F(PickerTest, TheActionButtonClosesWithTheSearchTextAndIsAbsentWithoutALabel)
{
    PickerDialog plain({.title = u"Modello"_s}, PickerDialog::searchIn(kStaff), &m_parent);
    EXPECT_EQ(plain.actionButton(), nullptr);

    PickerDialog picker({.title = u"Modello"_s, .actionLabel = u"Aggiungi Modello al Volo"_s},
                        PickerDialog::searchIn(kStaff), &m_parent);
    QSignalSpy requested(&picker, &PickerDialog::actionRequested);
    ASSERT_NE(picker.actionButton(), nullptr);
    EXPECT_EQ(picker.actionButton()->text(), u"Aggiungi Modello al Volo"_s);
    // The trailing space is typed on purpose of the check below: the signal carries the search
    // text trimmed, as "Galaxy S25".
    QTest::keyClicks(picker.searchField(), u"Galaxy S25 "_s);
    QTest::mouseClick(picker.actionButton(), Qt::LeftButton);
    // An action that closes the picker also ends it as Accepted, so the result alone does not tell
    // it from a chosen item; actionChosen and chosenItem do.
    EXPECT_TRUE(picker.actionChosen());
    EXPECT_FALSE(picker.chosenItem().has_value());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.first().first().toString(), u"Galaxy S25"_s);
}

TEST_F(PickerTest, AnActionThatOpensADialogOfItsOwnLeavesThePickerOpenWithItsText)
{
    // With actionCloses off, the button only sends its signal. The picker stays open with its
    // filter, and actionChosen stays false because the dialog has not ended through the action.
    PickerDialog picker({.title = u"Modello"_s, .actionLabel = u"Aggiungi"_s, .actionCloses = false},
                        PickerDialog::searchIn(kStaff), &m_parent);
    picker.show();
    QSignalSpy requested(&picker, &PickerDialog::actionRequested);
    QTest::keyClicks(picker.searchField(), u"ros"_s);
    QTest::mouseClick(picker.actionButton(), Qt::LeftButton);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_FALSE(picker.actionChosen());
    EXPECT_EQ(picker.searchField()->text(), u"ros"_s);
    EXPECT_EQ(texts(picker.shownItems()), QStringList{u"Mario Rossi"_s});
}

TEST_F(PickerTest, ItemsCarryTheirSecondLineColourAndIconAndTheTitleTakesTheThemeStyle)
{
    PickerDialog picker({.title = u"Addetto"_s}, PickerDialog::searchIn(kStaff), &m_parent);
    const QAbstractItemModel *rows = picker.list()->model();
    QListView *list = picker.list();
    // Row 0 has neither colour nor icon, so its decoration is null, while row 1 gets one from its
    // colour and row 2 from its icon.
    EXPECT_EQ(rows->index(0, 0).data(PickerItemDelegate::kSubtitleRole).toString(), u"Negozio Roma"_s);
    EXPECT_TRUE(qvariant_cast<QIcon>(rows->index(0, 0).data(Qt::DecorationRole)).isNull());
    EXPECT_FALSE(qvariant_cast<QIcon>(rows->index(1, 0).data(Qt::DecorationRole)).isNull())
        << "the colour is drawn as a swatch";
    EXPECT_FALSE(qvariant_cast<QIcon>(rows->index(2, 0).data(Qt::DecorationRole)).isNull());
    EXPECT_GT(list->sizeHintForRow(0), list->sizeHintForRow(3)) << "two lines are taller than one";
    EXPECT_EQ(picker.findChild<QLabel *>(u"dialogTitle"_s)->font(), korvanLightTheme().text.titleLarge.font);
    picker.show();
    // Grabbing paints the whole dialog, so the drawing code runs here as well as the size and data
    // code checked above.
    EXPECT_FALSE(picker.grab().isNull());
}

TEST_F(PickerTest, AnOpenDialogsTitleFollowsAChangeOfTheme)
{
    PickerDialog picker({.title = u"Seleziona Cliente"_s}, PickerDialog::searchIn(kStaff), &m_parent);
    picker.show();
    const auto *title = picker.findChild<QLabel *>(u"dialogTitle"_s);
    // Dark comes first because the fixture has already applied the light theme; starting with
    // light would change nothing. The theme is set on the parent, and the open dialog has to pick
    // it up from there.
    for (const KorvanTheme *theme : {&korvanDarkTheme(), &korvanLightTheme()}) {
        applyKorvanTheme(m_parent, *theme);
        EXPECT_EQ(title->palette().color(QPalette::WindowText), theme->text.titleLarge.color)
            << (theme->scheme.dark ? "dark" : "light");
    }
}

TEST_F(PickerTest, TenThousandItemsOfOneShapeAreMeasuredOnceAndMixedShapesRowByRow)
{
    std::vector<PickerItem> many;
    for (int i = 0; i < 10000; ++i)
        many.push_back(PickerItem{.id = QString::number(i), .text = u"Cliente %1"_s.arg(i), .subtitle = u"333"_s});
    PickerDialog picker({.title = u"Cliente"_s}, PickerDialog::searchIn(many), &m_parent);
    EXPECT_EQ(picker.list()->model()->rowCount(), 10000);
    // With uniform sizes the view measures one row and uses that height for the rest. This holds
    // only because all these rows have a text and a second line.
    EXPECT_TRUE(picker.list()->uniformItemSizes());
    EXPECT_EQ(picker.list()->model()->index(9999, 0).data(Qt::ToolTipRole).toString(), u"Cliente 9999\n333"_s);

    PickerDialog mixed({.title = u"Addetto"_s}, PickerDialog::searchIn(kStaff), &m_parent);
    EXPECT_FALSE(mixed.list()->uniformItemSizes()) << "a row without a second line is lower";
}

// ---- Searches that wait ----------------------------------------------------------------------

// A backend whose answers the test hands out one by one, in any order.
class PendingSearches
{
public:
    PendingSearches() = default;
    // Not copyable, because the functions handed out by search and the coroutines they start hold
    // a pointer to this object.
    PendingSearches(const PendingSearches &) = delete;
    PendingSearches &operator=(const PendingSearches &) = delete;
    // Searches left waiting get an empty answer: a cancelled future has no result to resume with.
    ~PendingSearches()
    {
        for (auto &[query, promise] : m_waiting) {
            if (!promise->future().isFinished()) {
                promise->addResult(std::vector<PickerItem>());
                promise->finish();
            }
        }
        // Lets the waiting coroutines resume while this object still exists, since each one writes
        // m_taken when its answer arrives.
        QCoreApplication::processEvents();
    }

    // Each call of the returned function adds one unanswered entry, so an entry's index is the
    // order in which its search was asked. Index 0 is the search a picker starts when it is built.
    // The object must outlive the function's use.
    PickerSearch search()
    {
        return [this](QString query) {
            auto promise = std::make_shared<QPromise<std::vector<PickerItem>>>();
            promise->start();
            // The future is taken before the promise is moved into the list, as the moved-from
            // pointer can no longer give it.
            QFuture<std::vector<PickerItem>> future = promise->future();
            m_waiting.emplace_back(std::move(query), std::move(promise));
            return counted(std::move(future));
        };
    }

    // An answer, counted once the search has taken it.
    QCoro::Task<std::vector<PickerItem>> counted(QFuture<std::vector<PickerItem>> future)
    {
        // The future is a by-value parameter, so it lives in the coroutine after the caller has
        // returned. A failed search throws here and is therefore not counted as taken.
        std::vector<PickerItem> items = co_await future;
        ++m_taken;
        co_return items;
    }

    // How many answers the searches have taken.
    [[nodiscard]] int taken() const { return m_taken; }

    [[nodiscard]] QStringList queries() const
    {
        QStringList asked;
        for (const auto &[query, promise] : m_waiting)
            asked << query;
        return asked;
    }

    // Takes the index of a search in queries(), and each search may be finished once. Running the
    // events before returning lets the waiting search resume, so a test can check the picker on
    // its next line.
    void answer(int index, std::vector<PickerItem> items)
    {
        auto &promise = m_waiting[std::size_t(index)].second;
        promise->addResult(std::move(items));
        promise->finish();
        QCoreApplication::processEvents();
    }

    void fail(int index, const QString &message)
    {
        // Not used after the events run: a search started there could grow the list and move its
        // entries, leaving this reference dangling.
        auto &promise = m_waiting[std::size_t(index)].second;
        promise->setException(std::make_exception_ptr(AppException(message)));
        promise->finish();
        QCoreApplication::processEvents();
    }

private:
    // Entries stay after they are answered, so the indexes used by the tests do not shift.
    std::vector<std::pair<QString, std::shared_ptr<QPromise<std::vector<PickerItem>>>>> m_waiting;
    int m_taken = 0;
};

const std::vector<PickerItem> kOld{{.id = u"o"_s, .text = u"Vecchio"_s}};
const std::vector<PickerItem> kNew{{.id = u"n"_s, .text = u"Nuovo"_s}};

TEST_F(PickerTest, AnAnswerToAnOlderSearchNeverReplacesTheNewerOnesInEitherOrder)
{
    for (const bool newerFirst : {true, false}) {
        PendingSearches backend;
        PickerDialog picker({.title = u"Modello"_s}, backend.search(), &m_parent);
        EXPECT_TRUE(picker.isSearching());
        EXPECT_FALSE(picker.spinner()->isHidden()) << "a spinner, not a line of text, while the first search runs";
        EXPECT_TRUE(picker.statusLabel()->isHidden());
        // No delay is set, so each letter starts its own search. With the one from the
        // constructor, that makes index 0 for the empty text, 1 for "a" and 2 for "ab".
        QTest::keyClicks(picker.searchField(), u"ab"_s);
        ASSERT_EQ(backend.queries(), (QStringList{u""_s, u"a"_s, u"ab"_s}));
        if (newerFirst) {
            backend.answer(2, kNew);
            backend.answer(1, kOld);
        } else {
            backend.answer(1, kOld);
            EXPECT_TRUE(picker.shownItems().empty()) << "an older answer is dropped, not shown meanwhile";
            backend.answer(2, kNew);
        }
        // The oldest answer comes last in both orders, when the newest is already on show, and
        // must not replace it.
        backend.answer(0, kOld);
        EXPECT_EQ(texts(picker.shownItems()), QStringList{u"Nuovo"_s}) << "newer first: " << newerFirst;
        EXPECT_FALSE(picker.isSearching());
        EXPECT_TRUE(picker.spinner()->isHidden());
        EXPECT_FALSE(picker.list()->isHidden());
    }
}

TEST_F(PickerTest, EnterWhileTheListAnswersAnOlderTextChoosesNothing)
{
    PendingSearches backend;
    PickerDialog picker({.title = u"Modello"_s}, backend.search(), &m_parent);
    backend.answer(0, kOld);
    QTest::keyClicks(picker.searchField(), u"n"_s);
    // The list still holds "Vecchio", the answer to the empty text, while the search for "n" is
    // waiting. Taking the current row now would choose an item that the typed text did not ask
    // for.
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    EXPECT_FALSE(picker.chosenItem().has_value());
    backend.answer(1, kNew);
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    ASSERT_TRUE(picker.chosenItem().has_value());
    EXPECT_EQ(picker.chosenItem()->id, u"n"_s);
}

TEST_F(PickerTest, AFailedSearchShowsItsMessageAndKeepsTheText)
{
    PendingSearches backend;
    PickerDialog picker({.title = u"Modello"_s}, backend.search(), &m_parent);
    QTest::keyClicks(picker.searchField(), u"iph"_s);
    // The constructor and the three letters make four searches, so index 3 is the newest, "iph".
    // The three older ones are left waiting and get their empty answers when the backend is
    // destroyed.
    backend.fail(3, u"Errore nel caricamento dei modelli"_s);
    // Shown the way every holder shows a caught error of the program's own.
    EXPECT_EQ(picker.statusLabel()->text(), u"Exception: Errore nel caricamento dei modelli"_s);
    EXPECT_TRUE(picker.statusLabel()->isVisibleTo(&picker));
    EXPECT_EQ(picker.searchField()->text(), u"iph"_s);
}

TEST_F(PickerTest, WithADelayOnlyTheTextTypedBeforeAPauseIsSearched)
{
    const auto clock = std::make_shared<ManualClock>();
    PendingSearches backend;
    PickerDialog picker({.title = u"Modello"_s, .debounce = 300ms, .clock = clock}, backend.search(), &m_parent);
    // The first search does not wait for the delay: it can be answered before the clock has moved
    // at all.
    backend.answer(0, kOld);
    QTest::keyClicks(picker.searchField(), u"gal"_s);
    clock->advance(299ms);
    EXPECT_EQ(backend.queries(), QStringList{u""_s});
    // The picker counts as searching from the first letter, during the pause too, even though no
    // query has been sent yet.
    EXPECT_TRUE(picker.isSearching());
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    EXPECT_FALSE(picker.chosenItem().has_value()) << "the list still answers the empty text";
    // Another letter starts the pause again. After the next step 598 ms have passed since "gal"
    // but only 299 since this letter, so still nothing is sent. One more millisecond completes the
    // 300 and sends "gala" alone.
    QTest::keyClicks(picker.searchField(), u"a"_s);
    clock->advance(299ms);
    EXPECT_EQ(backend.queries(), QStringList{u""_s});
    clock->advance(1ms);
    EXPECT_EQ(backend.queries(), (QStringList{u""_s, u"gala"_s}));
    backend.answer(1, kNew);
    EXPECT_EQ(texts(picker.shownItems()), QStringList{u"Nuovo"_s});
}

TEST_F(PickerTest, AnAnswerArrivingAfterThePickerClosedIsDropped)
{
    PendingSearches backend;
    // Made on the heap so that it can be deleted while its first search is still waiting, leaving
    // the answer to arrive with no picker behind it.
    auto *picker = new PickerDialog({.title = u"Modello"_s}, backend.search(), &m_parent);
    ASSERT_EQ(backend.queries(), QStringList{QString()});
    delete picker;
    backend.answer(0, kNew);
    // The answer was taken and reached no picker: none is left, and no new one was shown to hold it.
    EXPECT_TRUE(testing::waitUntil([&backend] { return backend.taken() == 1; }));
    EXPECT_TRUE(m_parent.findChildren<PickerDialog *>().isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// ---- The confirm dialog -----------------------------------------------------------------------

using ConfirmTest = DialogTest;

// Presses a button of the modal dialog once its event loop runs.
void pressInModal(const QString &buttonName)
{
    // Must be called before the dialog opens, since opening it blocks the caller. The name is
    // copied into the lambda, which runs after this function has returned.
    QTimer::singleShot(0, [buttonName] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        QTest::mouseClick(modal->findChild<QPushButton *>(buttonName), Qt::LeftButton);
    });
}

TEST_F(ConfirmTest, AsksAndAnswersTrueOnlyForTheConfirmButton)
{
    const ConfirmOptions question{
        .title = u"Disattiva addetto"_s, .text = u"Vuoi disattivare Mario Rossi?"_s, .confirmLabel = u"Disattiva"_s};
    // One queued press answers one question, so each call to ask needs its own.
    pressInModal(u"confirmAccept"_s);
    EXPECT_TRUE(ConfirmDialog::ask(&m_parent, question));
    pressInModal(u"confirmCancel"_s);
    EXPECT_FALSE(ConfirmDialog::ask(&m_parent, question));
}

TEST_F(ConfirmTest, APageClosedWhileItAsksGetsNoAndTheQuestionGoesWithIt)
{
    auto *page = new QWidget(&m_parent);
    // Runs inside the event loop of the question, so the page is deleted while ask is still on the
    // stack. The dialog goes with its parent, and ask has to return false without relying on a
    // dialog that no longer exists.
    QTimer::singleShot(0, page, [page] { delete page; });
    EXPECT_FALSE(ConfirmDialog::ask(page, {.title = u"Elimina Ordine"_s, .text = u"Eliminare?"_s}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ConfirmTest, ShowsItsTextsAndDefaultLabels)
{
    ConfirmDialog dialog({.title = u"Conferma"_s, .text = u"Procedere?"_s}, &m_parent);
    EXPECT_EQ(dialog.findChild<QLabel *>(u"dialogTitle"_s)->text(), u"Conferma"_s);
    EXPECT_EQ(dialog.findChild<QLabel *>(u"confirmText"_s)->text(), u"Procedere?"_s);
    EXPECT_EQ(dialog.confirmButton()->text(), u"Conferma"_s);
    EXPECT_EQ(dialog.cancelButton()->text(), u"Annulla"_s);
    EXPECT_TRUE(dialog.isModal());
}

// One kind of question, with the result Return must give and the role the confirm button must
// carry. An empty role matches a button without the property, as both read as an empty string.
struct EnterCase
{
    bool destructive;
    QDialog::DialogCode answer;
    QVariant role;
};

TEST_F(ConfirmTest, EnterGivesTheSafeAnswerToADestructiveQuestionAndEscapeAnswersNo)
{
    // Return accepts a plain question but rejects a destructive one, so a stray key press cannot
    // delete anything.
    const std::vector<EnterCase> cases{
        {false, QDialog::Accepted, QVariant()},
        {true, QDialog::Rejected, QVariant(QString::fromLatin1(kRoleDestructive))},
    };
    for (const EnterCase &c : cases) {
        ConfirmDialog dialog({.title = u"Elimina"_s, .text = u"Eliminare la sede?"_s, .destructive = c.destructive},
                             &m_parent);
        dialog.show();
        EXPECT_EQ(dialog.confirmButton()->property(kKorvanRoleProperty).toString(), c.role.toString());
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), c.answer) << "destructive " << c.destructive;

        // A second dialog, because Return has already closed the first.
        ConfirmDialog escaped({.title = u"Elimina"_s, .text = u"Eliminare?"_s, .destructive = c.destructive},
                              &m_parent);
        escaped.show();
        QTest::keyClick(&escaped, Qt::Key_Escape);
        EXPECT_EQ(escaped.result(), QDialog::Rejected);
    }
}

TEST(DestructiveLookTest, TheThemesDrawADestructiveButtonInTheirErrorColour)
{
    for (const KorvanTheme *theme : {&korvanLightTheme(), &korvanDarkTheme()}) {
        QWidget host;
        applyKorvanTheme(host, *theme);
        auto *button = new QPushButton(u"X"_s, &host);
        // Set before the button is first drawn, so the theme's look for the role is in place when
        // the host is grabbed.
        button->setProperty(kKorvanRoleProperty, kRoleDestructive);
        button->setGeometry(0, 0, 200, 40);
        const QImage image = host.grab(QRect(0, 0, 200, 40)).toImage();
        // The point lies inside the button but well left of its centred "X", so it reads the
        // background and not the label.
        EXPECT_EQ(image.pixelColor(20, 20).rgb(), theme->scheme.error.rgb()) << "dark " << theme->scheme.dark;
    }
}

} // namespace
} // namespace korvan
