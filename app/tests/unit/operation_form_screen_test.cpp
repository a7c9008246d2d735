/*
 * Runs the operation editor screen against a fake back end and checks what the user sees and what
 * gets saved. open() builds the form and line cubits, hands them to the screen with recording
 * callbacks, and waits until loading is over. Tests then type, click or resize, and move the clock
 * by hand where the autosave pause matters. Save requests wait in updates, with their contents in
 * sent, until a test answers or fails them by index, which makes the states in between observable.
 * Records such as closed and deleted run on when a test opens a second screen.
 */
#include "edge_contrast.h"
#include "fake_operation_editor.h"
#include "modal_script.h"
#include "shown_icons.h"

#include "core/lifecycle/app_lifecycle.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/ui/operation_details_section.h"
#include "features/operations/ui/operation_form_screen.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using testing::letAnswersArrive;
using testing::ModalScript;
using testing::settle;

QPushButton *buttonNamed(QDialog &dialog, const QString &text)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

class OperationFormScreenTest : public ::testing::Test, protected testing::FakeOperationEditor
{
protected:
    // Declared before the screen, which gets a pointer to it: members are destroyed in reverse
    // order, so the screen goes first.
    AppLifecycle lifecycle;
    std::shared_ptr<OperationFormCubit> form;
    std::shared_ptr<OperationDetailsListCubit> lines;
    std::unique_ptr<OperationFormScreen> screen;
    int closed = 0;
    // What the financing step returns. It is passed on inside the click itself, so it has to be
    // set before the button is pressed.
    QString financingAnswer;
    QStringList leaveAnswersAsked;

    // Without an operation the editor starts a new one, whose row the fake names op1. With one,
    // its id and details go in as well, and leaving must not delete it. The call returns once the
    // form has left the loading state, since before that the fields need not be filled.
    void open(std::optional<OperationModel> operation = std::nullopt, int width = 1000)
    {
        form = newEditor(operation);
        lines =
            std::make_shared<OperationDetailsListCubit>(operation ? operation->details : QList<OperationDetailModel>());
        OperationFormScreen::Services services{
            .form = form,
            .lines = lines,
            .lineServices = {.clock = clock},
            .lifecycle = &lifecycle,
            .askFinancing =
                [this](QWidget *, const std::function<void(const QString &)> &onDataReceived) {
                    onDataReceived(financingAnswer);
                },
            .close = [this] { ++closed; },
        };
        screen = std::make_unique<OperationFormScreen>(std::move(services), operation ? operation->id : std::nullopt,
                                                       operation);
        screen->resize(width, 800);
        screen->show();
        settle([&] { return form->state().status != OperationFormStatus::loading; });
    }

    // Key events go in at the cursor, so a second call carries on where the first stopped: ICCID
    // 8939, then a space and x, give ICCID 8939 x.
    void typeNote(const QString &text)
    {
        screen->noteField()->setFocus();
        QTest::keyClicks(screen->noteField(), text);
    }

    // Whether the widget shows a turning spinner of its own.
    [[nodiscard]] static bool spins(const QWidget *widget)
    {
        const auto *spinner = widget->findChild<ProgressSpinner *>();
        return spinner && spinner->isVisible() && spinner->isSpinning();
    }

    [[nodiscard]] QString indicator() const
    {
        // An empty string stands for a hidden indicator, so one comparison checks visibility and
        // text together.
        return screen->autoSaveIndicator()->isVisibleTo(screen.get()) ? screen->autoSaveText()->text() : QString();
    }
};

TEST_F(OperationFormScreenTest, TheIndicatorFollowsEditsSavesAndFailures)
{
    open();
    EXPECT_EQ(indicator(), QString());
    EXPECT_EQ(screen->appBar()->title(), u"Addetto selezionato: Anna"_s);
    EXPECT_EQ(screen->createdStamp().text->text(), u"Creata: 15/01/2025 09:00"_s);
    EXPECT_EQ(screen->modifiedStamp().text->text(), u"Ultima modifica: 15/01/2025 09:00"_s)
        << "before any save the creation time stands for the last change";
    EXPECT_FALSE(screen->saveButton()->isEnabled());

    typeNote(u"ICCID 8939"_s);
    EXPECT_EQ(indicator(), u"In modifica..."_s);
    EXPECT_EQ(screen->autoSaveIndicator()->toolTip(), u"Modifiche non salvate (salvataggio a breve...)"_s);
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    clock->advance(1500ms);
    // The assertion stops the test when no request went out, as sent[0] would then read past the
    // end of an empty list.
    ASSERT_EQ(updates.asked(), 1);
    EXPECT_EQ(sent[0].note, u"ICCID 8939"_s);
    EXPECT_EQ(indicator(), u"Salvataggio..."_s);
    EXPECT_TRUE(spins(screen->autoSaveIndicator()));
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    EXPECT_FALSE(screen->deleteButton()->isEnabled());
    answer(0);
    EXPECT_EQ(indicator(), u"Salvato 09:30"_s);
    EXPECT_EQ(testing::iconOf(screen->autoSaveIcon()), KorvanIcon::cloudDone);
    EXPECT_FALSE(spins(screen->autoSaveIndicator()));
    EXPECT_EQ(screen->autoSaveIndicator()->toolTip(), u"Ultimo salvataggio alle 09:30:00"_s);
    EXPECT_EQ(screen->modifiedStamp().text->text(), u"Ultima modifica: 15/01/2025 09:30"_s);

    typeNote(u" x"_s);
    clock->advance(1500ms);
    // Requests are numbered from 0, so this fails the second save. The error reaches the screen
    // through pending events, hence letAnswersArrive before looking.
    updates.fail(1, std::make_exception_ptr(std::runtime_error("rete assente")));
    letAnswersArrive();
    EXPECT_EQ(indicator(), u"Errore salvataggio"_s);
    EXPECT_EQ(testing::iconOf(screen->autoSaveIcon()), KorvanIcon::cloudOff);
    EXPECT_TRUE(screen->autoSaveIndicator()->toolTip().startsWith(u"Errore salvataggio: "_s));
    EXPECT_EQ(screen->noteField()->toPlainText(), u"ICCID 8939 x"_s) << "a failed save loses nothing typed";
}

TEST_F(OperationFormScreenTest, MinimisingWritesPendingEditsAtOnce)
{
    open();
    typeNote(u"seriale"_s);
    // The clock is not moved here, so the request can only come from the lifecycle change.
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::paused);
    ASSERT_EQ(updates.asked(), 1) << "no wait for the 1.5 s pause";
    EXPECT_EQ(sent[0].note, u"seriale"_s);
    answer(0);
}

TEST_F(OperationFormScreenTest, LeavingWithPendingEditsAsksWhatToDo)
{
    open();
    typeNote(u"da tenere"_s);
    struct Case
    {
        UnsavedChangesAction answer;
        int closedAfter;
        QStringList deletedAfter;
    };
    std::optional<UnsavedChangesAction> next;
    // The lambda reads next at the moment it is asked, so an answer must be set before
    // requestLeave; an empty optional would be dereferenced. Replacing the question also keeps a
    // modal dialog from blocking the test.
    screen->setLeaveQuestion([&next](QWidget *) { return *next; });
    next = UnsavedChangesAction::cancel;
    screen->requestLeave();
    letAnswersArrive();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(screen->noteField()->toPlainText(), u"da tenere"_s);
    next = UnsavedChangesAction::discard;
    screen->requestLeave();
    letAnswersArrive();
    EXPECT_EQ(deleted, QStringList{u"op1"_s}) << "a new operation left without saving takes its row with it";
    EXPECT_EQ(closed, 1);
}

TEST_F(OperationFormScreenTest, TheLeaveDialogOffersThreeAnswersAndCancelStays)
{
    open();
    typeNote(u"x"_s);
    QStringList offered;
    std::optional<KorvanIcon> titleGlyph;
    // The script has to exist before requestLeave, because the dialog is handled while that call
    // runs. Its step ends the dialog through Annulla so that the call can return.
    ModalScript script({[&offered, &titleGlyph](QDialog &dialog) {
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            offered.append(button->text());
        titleGlyph = testing::iconOf(dialog.findChild<QLabel *>(u"dialogTitleIcon"_s));
        buttonNamed(dialog, u"Annulla"_s)->click();
    }});
    screen->requestLeave();
    EXPECT_EQ(offered, (QStringList{u"Annulla"_s, u"Chiudi senza salvare"_s, u"Salva e chiudi"_s}));
    EXPECT_EQ(titleGlyph, KorvanIcon::warning);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(deleted.isEmpty());
}

// "Chiudi senza salvare" is drawn in red on what lies behind it, and its words keep ordinary text's contrast with
// it in either theme.
TEST_F(OperationFormScreenTest, TheLeaveDialogsDiscardReadsInBothThemes)
{
    open();
    // Annulla ends each round with the screen open and the edit pending, so the next theme meets
    // the same question.
    for (const KorvanTheme *theme : {&korvanLightTheme(), &korvanDarkTheme()}) {
        SCOPED_TRACE(theme->scheme.dark ? "dark" : "light");
        applyKorvanTheme(*screen, *theme);
        typeNote(u"x"_s);
        QColor behind;
        QColor words;
        ModalScript script({[&](QDialog &dialog) {
            applyKorvanTheme(dialog, *theme);
            QCoreApplication::processEvents();
            const QPushButton *discard = buttonNamed(dialog, u"Chiudi senza salvare"_s);
            const QImage picture = dialog.grab().toImage();
            // The button's rectangle in the dialog's coordinates, since the picture is of the
            // whole dialog: the button is drawn on what lies behind it and needs that background.
            const QRect box(discard->mapTo(&dialog, QPoint(0, 0)), discard->size());
            // Above the words, inside any rounding of the corners.
            behind = picture.pixelColor(box.center().x(), box.top() + 3);
            // Starts at the background, whose contrast with itself is 1, and ends at the pixel
            // that stands out most. Smoothed letter edges are blends with the background, so the
            // strongest pixel comes nearest to the real text colour.
            words = behind;
            for (int x = box.left(); x <= box.right(); ++x)
                for (int y = box.top(); y <= box.bottom(); ++y)
                    if (contrastRatio(picture.pixelColor(x, y), behind) > contrastRatio(words, behind))
                        words = picture.pixelColor(x, y);
            buttonNamed(dialog, u"Annulla"_s)->click();
        }});
        screen->requestLeave();
        EXPECT_GE(contrastRatio(words, behind), 4.5)
            << words.name().toStdString() << " on " << behind.name().toStdString();
        // Red has to lead the stronger of the other two channels by more than 40: with green 60
        // and blue 50, a red of 100 fails and 101 passes.
        EXPECT_GT(words.red(), std::max(words.green(), words.blue()) + 40) << words.name().toStdString();
    }
}

// Each card stands out from the page by its outline in either theme, also after the theme changed.
TEST_F(OperationFormScreenTest, TheCardsAreOutlinedInEitherTheme)
{
    open();
    // Dark comes twice so that both directions of the change are checked, and a card that kept the
    // previous theme's outline is caught.
    for (const KorvanTheme *theme : {&korvanDarkTheme(), &korvanLightTheme(), &korvanDarkTheme()}) {
        SCOPED_TRACE(theme->scheme.dark ? "dark" : "light");
        applyKorvanTheme(*screen, *theme);
        QCoreApplication::processEvents();
        const QImage picture = screen->grab().toImage();
        for (const QFrame *card : screen->findChildren<QFrame *>(u"operationCard"_s)) {
            const QRect box(card->mapTo(screen.get(), QPoint(0, 0)), card->size());
            EXPECT_GE(testing::edgeContrast(picture, box), 3.0) << card->property("cardTitle").toString().toStdString();
        }
    }
}

TEST_F(OperationFormScreenTest, LeavingAnUntouchedNewOperationRemovesItsEmptyRow)
{
    open();
    screen->requestLeave();
    letAnswersArrive();
    EXPECT_EQ(deleted, QStringList{u"op1"_s});
    EXPECT_EQ(closed, 1);

    // The second half runs in the same fixture, so deleted still holds op1 from the first: an
    // unchanged list means that op7 was kept, and closed rises from 1 to 2.
    OperationModel listed;
    listed.id = u"op7"_s;
    listed.note = u"già salvata"_s;
    open(listed);
    EXPECT_EQ(screen->noteField()->toPlainText(), u"già salvata"_s);
    screen->requestLeave();
    letAnswersArrive();
    EXPECT_EQ(deleted, QStringList{u"op1"_s}) << "an operation opened from the list is never removed by leaving";
    EXPECT_EQ(closed, 2);
}

TEST_F(OperationFormScreenTest, SaveAndCloseWithoutLinesAsksFirstTheBarButtonDoesNot)
{
    open();
    typeNote(u"nota"_s);
    // With no lines on the operation the button asks first. Refusing must stop before any request
    // is made, not just keep the screen open.
    ModalScript refuse({[](QDialog &dialog) { buttonNamed(dialog, u"Annulla"_s)->click(); }});
    screen->saveAndCloseButton()->click();
    EXPECT_EQ(refuse.dialogsSeen(), 1);
    EXPECT_EQ(updates.asked(), 0);

    ModalScript accept({[](QDialog &dialog) { buttonNamed(dialog, u"Salva e chiudi comunque"_s)->click(); }});
    screen->saveAndCloseButton()->click();
    ASSERT_TRUE(settle([&] { return updates.asked() == 1; }));
    EXPECT_TRUE(sent[0].showInDashboard);
    answer(0);
    EXPECT_EQ(closed, 1);
}

TEST_F(OperationFormScreenTest, TheBarSaveStaysOpenAndAFailureIsToldKeepingTheText)
{
    open();
    typeNote(u"IBAN IT60"_s);
    // The operation has no lines here either, yet the request is out right after the click: this
    // button asks no question and does not wait for the clock.
    screen->saveButton()->click();
    ASSERT_EQ(updates.asked(), 1);
    // While the save runs, "Salva e chiudi" shows a progress indicator in place of its text.
    EXPECT_TRUE(spins(screen->saveAndCloseButton()));
    EXPECT_TRUE(screen->saveAndCloseButton()->text().isEmpty());
    updates.fail(0, std::make_exception_ptr(std::runtime_error("Errore nel salvataggio dell'operazione: rete")));
    letAnswersArrive();
    EXPECT_EQ(closed, 0);
    ASSERT_NE(SnackBar::current(screen.get()), nullptr);
    EXPECT_TRUE(SnackBar::current(screen.get())->text().startsWith(u"Si è verificato un errore. "_s));
    EXPECT_EQ(screen->noteField()->toPlainText(), u"IBAN IT60"_s);
    EXPECT_EQ(form->state().status, OperationFormStatus::failure);
    EXPECT_FALSE(spins(screen->saveAndCloseButton()));
    EXPECT_EQ(screen->saveAndCloseButton()->text(), u"Salva e chiudi"_s);

    // A failed save does not lock the button: the same text can be sent again, as request 1, and
    // success still leaves the screen open.
    screen->saveButton()->click();
    ASSERT_EQ(updates.asked(), 2);
    answer(1);
    EXPECT_EQ(form->state().status, OperationFormStatus::success);
    EXPECT_EQ(closed, 0);
}

TEST_F(OperationFormScreenTest, FinancingAnswersFillAnEmptyNoteOrFollowABlankLine)
{
    open();
    financingAnswer = u"--- FINANZIAMENTO ---\nStato civile: Sposato/a"_s;
    screen->financingButton()->click();
    EXPECT_EQ(screen->noteField()->toPlainText(), financingAnswer);
    EXPECT_EQ(form->state().operation.note, financingAnswer);
    ASSERT_NE(SnackBar::current(screen.get()), nullptr);
    EXPECT_EQ(SnackBar::current(screen.get())->text(), u"Dati finanziamento inseriti nelle note!"_s);

    // The old note is trimmed before the answers follow: ICCID 8939 with two spaces on either side
    // becomes ICCID 8939, an empty line, then the answers.
    screen->noteField()->setPlainText(u"  ICCID 8939  "_s);
    screen->financingButton()->click();
    EXPECT_EQ(form->state().operation.note, u"ICCID 8939\n\n"_s + financingAnswer);
}

TEST_F(OperationFormScreenTest, TheStatusSheetMarksTheOperationChanged)
{
    open();
    QDialog *sheet = screen->openStatusSheet();
    QStringList rows;
    for (QPushButton *row : sheet->findChildren<QPushButton *>())
        if (row->isVisibleTo(sheet))
            rows.append(row->text());
    EXPECT_EQ(rows, (QStringList{u"OK"_s, u"In attesa di azione"_s, u"In attesa di supporto"_s, u"KO"_s, u"Bozza"_s}))
        << "the sheet closes from its header, not from a row of buttons";
    EXPECT_EQ(testing::iconOf(sheet->findChild<QToolButton *>(u"dialogClose"_s)), KorvanIcon::close);
    EXPECT_EQ(testing::iconOf(buttonNamed(*sheet, u"OK"_s)), KorvanIcon::check);
    EXPECT_EQ(testing::iconOf(buttonNamed(*sheet, u"KO"_s)), KorvanIcon::error);
    const QList<QLabel *> marks = sheet->findChildren<QLabel *>(u"statusChosenMark"_s);
    ASSERT_EQ(marks.size(), 1) << "only the current status is checked";
    // The mark is a child of its row's button, so its parent tells which status is current; a new
    // operation starts as OK.
    EXPECT_EQ(marks.first()->parentWidget(), buttonNamed(*sheet, u"OK"_s));
    EXPECT_EQ(testing::iconOf(marks.first()), KorvanIcon::check);
    buttonNamed(*sheet, u"KO"_s)->click();
    letAnswersArrive();
    // OperationStatus::failure is the KO of the operation itself; a save that fails shows up in
    // OperationFormStatus instead.
    EXPECT_EQ(form->state().operation.status, OperationStatus::failure);
    EXPECT_TRUE(form->state().hasUnsavedChanges);
    EXPECT_EQ(screen->statusChip()->text(), u"KO ▾"_s);
}

// Each card after its glyph, the reference field with its tag, the times with theirs and the financing button
// with its QR code.
TEST_F(OperationFormScreenTest, TheCardsAndFieldsCarryTheirGlyphs)
{
    open();
    const struct
    {
        QString card;
        KorvanIcon icon;
    } cards[] = {{u"Cliente e Riferimento"_s, KorvanIcon::person},
                 {u"Note Interne"_s, KorvanIcon::notes},
                 {u"Dettagli Servizi"_s, KorvanIcon::designServices},
                 {u"Allegati e Documenti"_s, KorvanIcon::attachFile}};
    // Cards are matched by their cardTitle property, because the visible title can differ: the
    // services section, for one, adds its number of lines in brackets.
    for (const auto &[title, icon] : cards) {
        QLabel *mark = nullptr;
        for (QFrame *card : screen->findChildren<QFrame *>(u"operationCard"_s))
            if (card->property("cardTitle").toString() == title)
                mark = card->findChild<QLabel *>(u"operationCardIcon"_s);
        EXPECT_EQ(testing::iconOf(mark), icon) << title.toStdString();
    }
    EXPECT_EQ(testing::iconOf(screen->referenceField()->findChild<QLabel *>(u"korvanFieldIcon"_s)), KorvanIcon::tag);
    EXPECT_EQ(testing::iconOf(screen->createdStamp().row->findChild<QLabel *>(u"lineIcon"_s)), KorvanIcon::schedule);
    EXPECT_EQ(testing::iconOf(screen->modifiedStamp().row->findChild<QLabel *>(u"lineIcon"_s)), KorvanIcon::edit);
    testing::expectButtonIcons(*screen, {{u"Dati Finanziamento"_s, KorvanIcon::qrCodeScanner}});
}

TEST_F(OperationFormScreenTest, CardsFollowTheWidth)
{
    struct Case
    {
        int width;
        QStringList order;
    };
    // The services card is the one that moves: third of four at 1500, last at 1000, second at 700.
    // The other three keep their order among themselves.
    const std::vector<Case> cases{
        {1500, {u"Cliente e Riferimento"_s, u"Note Interne"_s, u"Dettagli Servizi"_s, u"Allegati e Documenti"_s}},
        {1000, {u"Cliente e Riferimento"_s, u"Note Interne"_s, u"Allegati e Documenti"_s, u"Dettagli Servizi"_s}},
        {700, {u"Cliente e Riferimento"_s, u"Dettagli Servizi"_s, u"Note Interne"_s, u"Allegati e Documenti"_s}},
    };
    open();
    for (const Case &c : cases) {
        // One screen takes the widths in turn, so the cards have to move on a live resize and not
        // just at opening.
        screen->resize(c.width, 800);
        EXPECT_EQ(screen->cardOrder(), c.order) << c.width;
    }
}

// In a 360-pixel window the editor, with a line in its section, fits the width: nothing scrolls sideways and no
// widget of the page passes its right edge.
TEST_F(OperationFormScreenTest, ANarrowWindowNeverScrollsSideways)
{
    open(std::nullopt, 360);
    // Sub-type, long description and expiry date are all filled in, to make the line press hard on
    // the narrow width.
    OperationDetailModel energy;
    energy.type = OperationType::energy;
    energy.subType = u"Luce e Gas"_s;
    energy.description = u"Offerta casa luce e gas a prezzo bloccato per ventiquattro mesi"_s;
    energy.expirationDate = QDateTime(QDate(2026, 9, 3), QTime(0, 0));
    lines->addOperationDetail(energy);
    QCoreApplication::processEvents();
    for (QScrollArea *area : screen->findChildren<QScrollArea *>()) {
        if (area->isVisible()) {
            EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << area->objectName().toStdString();
        }
    }
    QStringList past;
    for (QWidget *widget : screen->findChildren<QWidget *>()) {
        // Skips the viewport and the other direct children of a scroll area. The content is a
        // child of the viewport, so it and what it holds are still measured.
        if (!widget->isVisible() || qobject_cast<QScrollArea *>(widget->parentWidget()))
            continue;
        // Taking the full width gives the edge just past the last pixel. In a 360-pixel window a
        // widget at 340 with a width of 20 ends at 360 and passes; at 341 it is reported.
        const int right = widget->mapTo(screen.get(), QPoint(widget->width(), 0)).x();
        if (right > screen->width())
            past.append(QString::fromLatin1(widget->metaObject()->className()) + u" "_s + widget->objectName());
    }
    EXPECT_TRUE(past.isEmpty()) << past.join(u", "_s).toStdString();
}

TEST_F(OperationFormScreenTest, LinesAddedInTheSectionReachTheOperation)
{
    open();
    EXPECT_EQ(screen->detailsSection()->titleLabel()->text(), u"Dettagli Servizi (0)"_s);
    EXPECT_TRUE(screen->detailsSection()->placeholder()->isVisibleTo(screen.get()));
    OperationDetailModel unica;
    unica.type = OperationType::unica;
    unica.quantity = 3;
    lines->addOperationDetail(unica);
    // Counts lines and not pieces: a quantity of 3 is still one line, here and in the section
    // title.
    EXPECT_EQ(form->state().operation.details.size(), 1);
    EXPECT_TRUE(form->state().hasUnsavedChanges);
    EXPECT_EQ(screen->detailsSection()->titleLabel()->text(), u"Dettagli Servizi (1)"_s);
    EXPECT_FALSE(screen->detailsSection()->placeholder()->isVisibleTo(screen.get()));
}

} // namespace
} // namespace korvan
