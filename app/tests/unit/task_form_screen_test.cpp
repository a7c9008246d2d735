/*
 * Drives the task form widget with simulated keys and clicks, over a cubit the fixture opens with
 * its own answers. Input reaches the cubit through the screen, and the checks read what the
 * widgets then show and what the fixture saved. Saving is asynchronous, so letAnswersArrive comes
 * between the click and a look at its outcome. The last test measures layout instead, in both
 * themes.
 */
#include "core/root/korvan_app.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_style.h"
#include "core/widgets/snack_bar.h"
#include "features/tasks/ui/task_form_screen.h"

#include "fake_task_form_access.h"
#include "shown_icons.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

using TaskFormScreenTest = testing::TaskFormFixture;

// Carries an id, as a stored task does, and the store the fixture's forms start in, here.
TaskModel storedTask(TaskStatus status)
{
    TaskModel task;
    task.id = u"t1"_s;
    task.title = u"Inventario"_s;
    task.storeId = u"here"_s;
    task.status = status;
    return task;
}

TEST_F(TaskFormScreenTest, TheStaffStandBesideTheFormOnlyAbove800Pixels)
{
    TaskFormScreen screen(open(), {});
    screen.show();
    // 800 is still narrow and 801 is wide; 600 comes last so that the panel must also go away
    // again after it was shown. isHidden reads the widget's own flag, whatever its parents do.
    for (const auto &[width, wide] : std::vector<std::pair<int, bool>>{{800, false}, {801, true}, {600, false}}) {
        screen.resize(width, 700);
        EXPECT_EQ(!screen.staffPanel()->isHidden(), wide) << width;
        EXPECT_EQ(!screen.assignButton()->isHidden(), !wide) << width;
    }
    EXPECT_EQ(screen.assignButton()->text(), u"Assegna Staff"_s);
    const struct
    {
        const char *button;
        KorvanIcon icon;
    } icons[] = {{"assignStaffButton", KorvanIcon::groupAdd},
                 {"pickDueDateButton", KorvanIcon::calendar},
                 {"staffGroupToggle", KorvanIcon::selectAll}};
    for (const auto &[name, icon] : icons)
        EXPECT_EQ(testing::iconOf(screen.findChild<QPushButton *>(QLatin1String(name))), icon) << name;
    // One chip clicked makes the button count the selection; the wording keeps the plural persone
    // even for 1.
    QTest::mouseClick(screen.findChild<QPushButton *>(u"staffChip"_s), Qt::LeftButton);
    EXPECT_EQ(screen.assignButton()->text(), u"Assegnato a 1 persone"_s);
}

TEST_F(TaskFormScreenTest, SaveWaitsForATitleAndCompleteIsOfferedOnlyForAnOpenStoredTask)
{
    const auto cubit = open();
    TaskFormScreen screen(cubit, {});
    EXPECT_FALSE(screen.saveButton()->isEnabled());
    // Three spaces leave the button disabled, as blanks alone are no title; the word typed after
    // them enables it, though the field still begins with the spaces.
    QTest::keyClicks(screen.titleField(), u"   "_s);
    EXPECT_FALSE(screen.saveButton()->isEnabled());
    QTest::keyClicks(screen.titleField(), u"Vetrina"_s);
    EXPECT_TRUE(screen.saveButton()->isEnabled());
    EXPECT_TRUE(screen.completeButton()->isHidden());
    EXPECT_TRUE(screen.statusBox()->parentWidget()->isHidden());

    // From here on the local screen named open hides the fixture's open(), which is why that one
    // is called through this.
    TaskFormScreen open(this->open(storedTask(TaskStatus::inProgress)), {});
    EXPECT_FALSE(open.completeButton()->isHidden());
    EXPECT_EQ(open.titleField()->text(), u"Inventario"_s);
    TaskFormScreen done(this->open(storedTask(TaskStatus::completed)), {});
    EXPECT_TRUE(done.completeButton()->isHidden());
    EXPECT_FALSE(done.statusBox()->parentWidget()->isHidden());
    EXPECT_EQ(done.statusBox()->currentText(), u"Completato"_s);
}

TEST_F(TaskFormScreenTest, AFailedSaveShowsItsTextAndKeepsWhatWasTyped)
{
    saveFailure = u"Errore durante la creazione del task: rete giù"_s;
    bool closed = false;
    // The callback closes the form: it must stay uncalled after the failure and run after the save
    // that succeeds.
    TaskFormScreen screen(open(), [&] { closed = true; });
    screen.show();
    QTest::keyClicks(screen.titleField(), u"Chiamare il fornitore"_s);
    screen.descriptionField()->setFocus();
    QTest::keyClicks(screen.descriptionField(), u"entro le 12"_s);
    QTest::mouseClick(screen.saveButton(), Qt::LeftButton);
    testing::letAnswersArrive();
    ASSERT_TRUE(SnackBar::current(&screen));
    EXPECT_TRUE(SnackBar::current(&screen)->text().contains(u"Errore durante la creazione del task: rete giù"_s));
    EXPECT_FALSE(closed);
    EXPECT_EQ(screen.titleField()->text(), u"Chiamare il fornitore"_s);
    EXPECT_TRUE(screen.descriptionField()->toPlainText().contains(u"entro le 12"_s));

    // The same screen is saved again with nothing retyped; a single saved task shows that the
    // failed attempt left none behind.
    saveFailure.reset();
    QTest::mouseClick(screen.saveButton(), Qt::LeftButton);
    testing::letAnswersArrive();
    EXPECT_TRUE(closed);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].task.title, u"Chiamare il fornitore"_s);
}

} // namespace
} // namespace korvan

namespace korvan {
namespace {

// At the narrowest window the whole editor fits across in either theme: a due date, a reminder and the
// stored task's status row shown, nothing scrolls sideways.
TEST_F(TaskFormScreenTest, NothingScrollsSidewaysAtTheNarrowestWidth)
{
    const auto cubit = open(storedTask(TaskStatus::open));
    cubit->updateDueDate(QDateTime(QDate(2026, 12, 31), QTime(18, 30)));
    cubit->addReminderRule(1440, u"email"_s);
    for (const KorvanTheme *theme : {&korvanLightTheme(), &korvanDarkTheme()}) {
        QWidget window;
        applyKorvanTheme(window, *theme);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // The window owns the screen, so it is gone before the next theme's turn, while the cubit
        // with its filled form serves both.
        auto *screen = new TaskFormScreen(cubit, {}, &window);
        column->addWidget(screen);
        window.show();
        for (const int width : {KorvanApp::kNarrowestWidth, 320}) {
            window.resize(width, 700);
            // Lets pending layout work finish, otherwise the scroll bars could still be in the
            // previous width's state.
            QApplication::processEvents();
            // Scroll areas hidden at this width are passed over, since their bars say nothing
            // about what the user sees.
            for (const QScrollArea *scroll : screen->findChildren<QScrollArea *>())
                if (scroll->isVisibleTo(screen)) {
                    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
                        << width << ": " << scroll->widget()->minimumSizeHint().width() << " wide in "
                        << scroll->viewport()->width();
                }
        }
    }
}

} // namespace
} // namespace korvan
