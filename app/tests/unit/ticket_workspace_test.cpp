/*
 * Drives the ticket work screen and its dialogs the way a technician would: the buttons open modal
 * dialogs, a ModalScript answers them, and the test then lets in the outcome of the save. Bench
 * gathers what this takes, namely the ticket, the record of each request, the outcomes still due
 * and counters for leaving the page. A request is recorded once a dialog is confirmed, while the
 * counters move only after an outcome without an error. The amounts are also tried on the
 * completion dialog alone, and the questions on a page deleted under them.
 */
#include "features/tickets/ui/loan_phone_return_dialog.h"
#include "features/tickets/ui/quick_provider_dialog.h"
#include "features/tickets/ui/ticket_workspace_screen.h"
#include "features/tickets/ui/work_dialogs.h"

#include "core/root/korvan_app.h"
#include "core/widgets/snack_bar.h"
#include "holder_test_support.h"
#include "modal_script.h"
#include "pending_answer.h"
#include "right_edge_probe.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::ModalScript;
using testing::PendingAnswers;
using testing::settle;

// The session's callbacks and the screen's actions capture this, so a bench has to stay where it
// was built.
struct Bench
{
    std::shared_ptr<StateHolder> holder = std::make_shared<StateHolder>();
    TicketModel ticket = TicketModel::empty;
    // Shared by pauses and completions, numbered in the order they asked. An empty outcome means
    // stored; a text is the failure sentence to show.
    PendingAnswers<std::optional<QString>> outcomes;
    std::vector<std::pair<TicketStatus, QString>> pauses;
    std::vector<std::pair<TicketResult, double>> completions;
    int paused = 0;
    int completed = 0;
    // Declared last so that it is destroyed first, while the ticket and the outcomes its callbacks
    // use still exist.
    std::unique_ptr<TicketWorkspaceScreen> screen;

    Bench()
    {
        ticket.id = u"t1"_s;
        ticket.request = u"Non si accende"_s;
        TicketWorkSession session{
            .holder = holder,
            .ticket = [this] { return ticket; },
            .pause =
                [this](TicketStatus status, QString notes) {
                    pauses.emplace_back(status, notes);
                    return outcomes.next();
                },
            .complete =
                [this](TicketResult result, double price) {
                    completions.emplace_back(result, price);
                    return outcomes.next();
                },
        };
        screen = std::make_unique<TicketWorkspaceScreen>(
            session,
            TicketWorkspaceScreen::Actions{.paused = [this] { ++paused; }, .completed = [this] { ++completed; }});
        screen->resize(900, 700);
        screen->show();
    }
};

TEST(TicketWorkspace, ShowsTheModelAndOnlyTheUnlockCodesThatAreSet)
{
    Bench bench;
    EXPECT_EQ(bench.screen->modelLabel()->text(), u"Modello Sconosciuto"_s);
    EXPECT_TRUE(bench.screen->codeCaptions().isEmpty());
    bench.ticket.targetModelName = u"Galaxy S23"_s;
    bench.ticket.sourcePassword = u"1234"_s;
    bench.ticket.targetPassword = u""_s;
    // Assigning to the ticket tells nobody; this signal is what makes the screen read it again.
    Q_EMIT bench.holder->changed();
    EXPECT_EQ(bench.screen->modelLabel()->text(), u"Galaxy S23"_s);
    EXPECT_EQ(bench.screen->codeCaptions(), QStringList{u"PIN / SBLOCCO Source device"_s});
}

TEST(TicketWorkspace, EverythingReadsWithinTheNarrowestWindow)
{
    Bench bench;
    bench.ticket.targetModelName = u"Samsung Galaxy Z Fold5 Enterprise Edition 1TB"_s;
    bench.ticket.request = u"Schermo rotto, touch non risponde e la batteria si gonfia dopo la caduta"_s;
    bench.ticket.targetPassword = u"KV123456789"_s;
    bench.ticket.sourcePassword = u"1234-5678"_s;
    Q_EMIT bench.holder->changed();
    for (const int width : {KorvanApp::kNarrowestWidth, 1500}) {
        bench.screen->resize(width, 700);
        // Lets the new width reach the layout before the edges are measured.
        QApplication::processEvents();
        EXPECT_EQ(testing::pastTheRightEdge(*bench.screen).join(u'\n').toStdString(), "") << width;
    }
}

TEST(TicketWorkspace, APauseWaitsForTheSaveAndAFailureKeepsTheBenchOpenWithTheRedSnackBar)
{
    Bench bench;
    {
        // The inner scope ends this script before the next one is set up for the same button.
        ModalScript cancel({[](QDialog &dialog) { dialog.reject(); }});
        bench.screen->pauseButton()->click();
    }
    EXPECT_TRUE(bench.pauses.empty()) << "cancelling changes nothing";

    ModalScript pause({[](QDialog &dialog) {
        auto &asked = dynamic_cast<PauseTicketDialog &>(dialog);
        EXPECT_TRUE(asked.chipFor(TicketStatus::waitingForParts)->isChecked());
        asked.chipFor(TicketStatus::waitingForQuote)->click();
        // The second click lands on a chip already chosen, which a plain checkable button would
        // uncheck.
        asked.chipFor(TicketStatus::waitingForQuote)->click();
        EXPECT_TRUE(asked.chipFor(TicketStatus::waitingForQuote)->isChecked()) << "the chosen chip stays chosen";
        asked.notesField()->setPlainText(u"  cliente non risponde  "_s);
        asked.confirmButton()->click();
    }});
    bench.screen->pauseButton()->click();
    ASSERT_TRUE(settle([&] { return bench.outcomes.asked() == 1; }));
    EXPECT_EQ(bench.pauses.at(0), std::make_pair(TicketStatus::waitingForQuote, u"cliente non risponde"_s));
    EXPECT_TRUE(bench.screen->isWaiting());
    EXPECT_EQ(bench.paused, 0) << "the bench waits for the outcome";
    bench.outcomes.resolve(0, u"Errore durante la sospensione: rete assente"_s);
    ASSERT_TRUE(settle([&] { return !bench.screen->isWaiting(); }));
    EXPECT_EQ(bench.paused, 0);
    ASSERT_NE(SnackBar::current(bench.screen.get()), nullptr);
    EXPECT_EQ(SnackBar::current(bench.screen.get())->text(), u"Errore durante la sospensione: rete assente"_s);

    // After a failure the same button works again. This time the dialog is confirmed untouched,
    // which gives the preselected waitingForParts and no notes.
    ModalScript again({[](QDialog &dialog) { dynamic_cast<PauseTicketDialog &>(dialog).confirmButton()->click(); }});
    bench.screen->pauseButton()->click();
    ASSERT_TRUE(settle([&] { return bench.outcomes.asked() == 2; }));
    EXPECT_EQ(bench.pauses.at(1), std::make_pair(TicketStatus::waitingForParts, QString()));
    bench.outcomes.resolve(1, std::nullopt);
    ASSERT_TRUE(settle([&] { return bench.paused == 1; }));
}

TEST(TicketWorkspace, CompletionReadsItalianAmountsRefusesUnreadableOnesAndLeavesOnlyOnceStored)
{
    struct Case
    {
        QString typed;
        double price;
    };
    // The dot plays two parts: in 1.234,50 it groups thousands and the comma marks the decimals,
    // giving 1234.5, while in 50.0 there is no comma and the dot is the decimal mark, giving 50.
    for (const Case &c : {Case{u"12,5"_s, 12.5}, Case{u""_s, 0}, Case{u"1.234,50"_s, 1234.5}, Case{u"50.0"_s, 50}}) {
        CompletionTicketDialog dialog(0);
        EXPECT_EQ(dialog.priceField()->text(), u"0.00"_s);
        dialog.priceField()->setText(c.typed);
        dialog.confirm();
        ASSERT_TRUE(dialog.answer()) << c.typed.toStdString();
        EXPECT_DOUBLE_EQ(dialog.answer()->finalPrice, c.price) << c.typed.toStdString();
    }
    CompletionTicketDialog refused(0);
    // The keys land after the initial 0.00: the a is refused and 1 and 2 are appended, which makes
    // 0.0012.
    QTest::keyClicks(refused.priceField(), u"1a2"_s);
    EXPECT_EQ(refused.priceField()->text(), u"0.0012"_s) << "letters are dropped as typed";
    // Two commas leave no readable amount, though each character is one that an amount may
    // contain. The dialog must then stay without an answer.
    refused.priceField()->setText(u"1,2,3"_s);
    refused.confirm();
    EXPECT_FALSE(refused.answer());
    // isHidden() is asked because the dialog was never shown: isVisible() would be false for the
    // error label either way.
    EXPECT_FALSE(refused.priceError()->isHidden());
    EXPECT_EQ(refused.priceField()->text(), u"1,2,3"_s) << "nothing typed is lost";

    Bench bench;
    ModalScript complete({[](QDialog &dialog) {
        auto &asked = dynamic_cast<CompletionTicketDialog &>(dialog);
        asked.chipFor(TicketResult::failure)->click();
        asked.priceField()->setText(u"12,50"_s);
        asked.confirmButton()->click();
    }});
    bench.screen->completeButton()->click();
    ASSERT_TRUE(settle([&] { return bench.outcomes.asked() == 1; }));
    EXPECT_EQ(bench.completions.at(0), std::make_pair(TicketResult::failure, 12.5));
    bench.outcomes.resolve(0, u"Errore durante il completamento: rete assente"_s);
    ASSERT_TRUE(settle([&] { return !bench.screen->isWaiting(); }));
    // The failure keeps the page open and gives the button back, so completing can be tried again.
    EXPECT_EQ(bench.completed, 0);
    EXPECT_TRUE(bench.screen->completeButton()->isEnabled());
}

// The price agreed at intake is what the customer pays unless the technician types another: confirming the
// dialog as it opens keeps it.
TEST(TicketWorkspace, CompletionStartsFromTheQuotedPriceAndKeepsItWhenConfirmedAsIs)
{
    struct Case
    {
        double quoted;
        QString shown;
    };
    for (const Case &c : {Case{149, u"149.00"_s}, Case{89.9, u"89.90"_s}, Case{0, u"0.00"_s}}) {
        SCOPED_TRACE(c.shown.toStdString());
        Bench bench;
        // Set after the screen was built and with no changed() signal, so the dialog shows the
        // right amount only if the price is read when the button is clicked.
        bench.ticket.customerPrice = c.quoted;
        QString shown;
        ModalScript complete({[&shown](QDialog &dialog) {
            auto &asked = dynamic_cast<CompletionTicketDialog &>(dialog);
            shown = asked.priceField()->text();
            asked.confirmButton()->click();
        }});
        bench.screen->completeButton()->click();
        ASSERT_TRUE(settle([&] { return bench.outcomes.asked() == 1; }));
        EXPECT_EQ(shown, c.shown);
        // The script touches no chip, so success is what the dialog preselects. The amount
        // survives the trip through text: 89.9 is shown as 89.90 and read back as the same double.
        EXPECT_EQ(bench.completions.at(0), std::make_pair(TicketResult::success, c.quoted));
        bench.outcomes.resolve(0, std::nullopt);
        ASSERT_TRUE(settle([&] { return bench.completed == 1; }));
    }
}

TEST(TicketWorkspace, ABenchWithoutTheFormsHolderSaysTheSessionExpiredAndLeadsBack)
{
    int back = 0;
    std::unique_ptr<QWidget> page(expiredWorkSessionPage([&back] { ++back; }, nullptr));
    QStringList texts;
    for (QLabel *label : page->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(u"Sessione di lavoro scaduta. Torna alla lista e riapri il ticket."_s));
    EXPECT_FALSE(TicketWorkSession().isComplete());
}

// A page taken away while one of its questions waits (a sign-out can do that) takes the question along:
// the asker gets no answer and nothing is freed twice.
TEST(TicketWorkspace, APageClosedWhileItsDialogWaitsGetsNoAnswer)
{
    // Each entry asks one question and tells whether an answer came back, so the same steps serve
    // dialogs with different result types.
    const std::vector<std::pair<const char *, std::function<bool(QWidget *)>>> asks{
        {"pause", [](QWidget *page) { return showPauseTicketDialog(page).has_value(); }},
        {"completion", [](QWidget *page) { return showCompletionTicketDialog(page, 0).has_value(); }},
        {"repair centre", [](QWidget *page) { return QuickProviderDialog::ask(page).has_value(); }},
        {"loan phones",
         [](QWidget *page) {
             TicketModel ticket;
             ticket.id = u"t1"_s;
             return askLoanPhonesReturned(page, {ticket}).has_value();
         }},
    };
    for (const auto &[name, ask] : asks) {
        SCOPED_TRACE(name);
        QWidget window;
        auto *page = new QWidget(&window);
        // Runs only once an event loop turns, which happens inside ask() while its dialog waits.
        // Deleting the page also removes it from the window's children, so the window does not
        // delete it again.
        QTimer::singleShot(0, page, [page] { delete page; });
        EXPECT_FALSE(ask(page));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

} // namespace
} // namespace korvan
