#include "ui_script_runner.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korvan::host {
namespace {

using namespace std::chrono_literals;

// A script run on the window, with the lines it logged and why it failed, if it did.
struct ScriptRun
{
    ScriptRun(const QJsonArray &steps, QWidget &window, std::chrono::milliseconds stepTimeout)
        : runner(steps, &window, stepTimeout)
    {
        QObject::connect(&runner, &UiScriptRunner::logged, &runner,
                         [this](const QString &line) { lines.append(line); });
        QObject::connect(&runner, &UiScriptRunner::failed, &runner, [this](const QString &why) { failure = why; });
    }

    [[nodiscard]] bool failed() const { return !failure.isEmpty(); }

    UiScriptRunner runner;
    QStringList lines;
    QString failure;
};

// A window at the top left of the screen with a button a step clicks, counting its clicks.
class ScriptDriver : public ::testing::Test
{
protected:
    ScriptDriver()
    {
        m_window.setObjectName(QStringLiteral("window"));
        m_window.setGeometry(0, 0, 400, 300);
        m_button = new QPushButton(QStringLiteral("Salva"), &m_window);
        m_button->setObjectName(QStringLiteral("mainButton"));
        m_button->setGeometry(20, 20, 100, 30);
        QObject::connect(m_button, &QPushButton::clicked, m_button, [this] { ++m_clicks; });
    }

    void show()
    {
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    static QJsonArray clickButton() { return {QJsonObject{{QStringLiteral("click"), QStringLiteral("mainButton")}}}; }

    QWidget m_window;
    QPushButton *m_button = nullptr;
    int m_clicks = 0;
};

// A user cannot click a window a modal dialog blocks, wherever the dialog stands: the step waits, then fails
// naming the dialog, and the button never hears of it.
TEST_F(ScriptDriver, AClickOnAWindowAModalDialogBlocksNeverReachesItAndTheFailureNamesTheDialog)
{
    show();
    for (const Qt::WindowModality modality : {Qt::ApplicationModal, Qt::WindowModal}) {
        SCOPED_TRACE(modality);
        QDialog dialog(&m_window);
        dialog.setObjectName(QStringLiteral("confirmDialog"));
        dialog.setWindowModality(modality);
        // Beside the window, over none of it.
        dialog.setGeometry(600, 0, 200, 100);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

        ScriptRun run(clickButton(), m_window, 300ms);
        ASSERT_TRUE(QTest::qWaitFor([&run] { return run.failed(); }));
        EXPECT_TRUE(run.failure.contains(QStringLiteral("QPushButton \"mainButton\" is blocked by the modal QDialog "
                                                        "\"confirmDialog\"")))
            << run.failure.toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_clicks, 0);
    }
}

// A click a user makes while a pop-up is open goes to the pop-up, which closes: the button beside it is not clicked.
TEST_F(ScriptDriver, AClickWhileAPopUpIsOpenClosesThePopUpAndNeverClicksTheButtonBesideIt)
{
    auto *choice = new QComboBox(&m_window);
    choice->addItems({QStringLiteral("Uno"), QStringLiteral("Due")});
    choice->setGeometry(250, 20, 100, 30);
    QMenu menu(&m_window);
    menu.addAction(QStringLiteral("Apri"));
    show();
    const std::vector<std::pair<const char *, std::function<QWidget *()>>> popUps = {
        {"a drop-down's open list",
         [choice] {
             choice->showPopup();
             return choice->view()->window();
         }},
        {"a menu",
         [&menu, this] {
             menu.popup(m_window.mapToGlobal(QPoint(250, 150)));
             return &menu;
         }},
    };
    for (const auto &[name, open] : popUps) {
        SCOPED_TRACE(name);
        QWidget *popUp = open();
        ASSERT_TRUE(QTest::qWaitFor([popUp] { return popUp->isVisible(); }));
        ASSERT_EQ(QApplication::activePopupWidget(), popUp);

        ScriptRun run(clickButton(), m_window, 5s);
        ASSERT_TRUE(QTest::qWaitFor([&run] { return run.lines.contains(QStringLiteral("E2E: step 1 done")); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(popUp->isVisible());
        EXPECT_EQ(m_clicks, 0);
    }
}

// Typing, choosing and opening a list need what a click needs: a user can neither see nor reach a hidden, disabled
// or covered field, and the failure says which.
TEST_F(ScriptDriver, SetSelectPressAndOpenListRefuseAHiddenDisabledOrCoveredWidgetNamingWhy)
{
    struct Step
    {
        QJsonObject step;
        bool onDropDown;
    };
    const Step steps[] = {
        {{{QStringLiteral("set"), QStringLiteral("target")}, {QStringLiteral("text"), QStringLiteral("Milano")}},
         false},
        {{{QStringLiteral("press"), QStringLiteral("target")}, {QStringLiteral("key"), QStringLiteral("Return")}},
         false},
        {{{QStringLiteral("select"), QStringLiteral("target")}, {QStringLiteral("text"), QStringLiteral("Due")}}, true},
        {{{QStringLiteral("openList"), QStringLiteral("target")}}, true},
    };
    struct Obstacle
    {
        const char *name;
        std::function<void(QWidget &target, QWidget &cover)> apply;
        QString why;
    };
    const Obstacle obstacles[] = {
        {"hidden", [](QWidget &target, QWidget &) { target.hide(); }, QStringLiteral("is hidden")},
        {"disabled", [](QWidget &target, QWidget &) { target.setEnabled(false); }, QStringLiteral("is disabled")},
        {"covered",
         [](QWidget &target, QWidget &cover) {
             cover.setGeometry(target.geometry());
             cover.show();
             cover.raise();
         },
         QStringLiteral("is covered at 49,14 by QLabel \"cover\"")},
    };
    show();
    for (const Step &step : steps) {
        for (const Obstacle &obstacle : obstacles) {
            SCOPED_TRACE(QJsonDocument(step.step).toJson(QJsonDocument::Compact).toStdString() + " " + obstacle.name);
            std::unique_ptr<QWidget> target;
            if (step.onDropDown) {
                auto *choice = new QComboBox(&m_window);
                choice->addItems({QStringLiteral("Uno"), QStringLiteral("Due")});
                target.reset(choice);
            } else {
                target = std::make_unique<QLineEdit>(&m_window);
            }
            target->setObjectName(QStringLiteral("target"));
            target->setGeometry(200, 100, 100, 30);
            target->show();
            QLabel cover(QStringLiteral("Avviso"), &m_window);
            cover.setObjectName(QStringLiteral("cover"));
            cover.hide();
            obstacle.apply(*target, cover);

            ScriptRun run({step.step}, m_window, 200ms);
            ASSERT_TRUE(QTest::qWaitFor([&run] { return run.failed(); }));
            const QString why = QStringLiteral("%1 \"target\" %2")
                                    .arg(QString::fromLatin1(target->metaObject()->className()), obstacle.why);
            EXPECT_TRUE(run.failure.contains(why)) << run.failure.toStdString();
            if (auto *line = qobject_cast<QLineEdit *>(target.get())) {
                EXPECT_TRUE(line->text().isEmpty());
            }
            if (auto *choice = qobject_cast<QComboBox *>(target.get())) {
                EXPECT_EQ(choice->currentIndex(), 0);
                EXPECT_FALSE(choice->view()->isVisible());
            }
        }
    }
}

// A page taller than its window with the button at its foot: as the driver scrolls the button into view, a notice
// comes over it for a moment, after the driver's look and before its click, and is gone by its next look. The click
// is not made on the notice; it is tried again, and its step is logged once, when the click is made.
TEST_F(ScriptDriver, AClickTriedAgainBecauseThePageCoveredItsButtonIsLoggedOnceWhenItIsMade)
{
    auto *area = new QScrollArea(&m_window);
    area->setGeometry(m_window.rect());
    auto *page = new QWidget;
    page->resize(380, 1000);
    area->setWidget(page);
    m_button->setParent(page);
    m_button->setGeometry(20, 900, 100, 30);
    m_button->show();
    auto *notice = new QLabel(QStringLiteral("Salvataggio in corso"), page);
    notice->setGeometry(m_button->geometry());
    notice->hide();
    bool noticeShown = false;
    QObject::connect(
        area->verticalScrollBar(), &QScrollBar::valueChanged, notice,
        [notice, &noticeShown] {
            QMetaObject::invokeMethod(
                notice,
                [notice, &noticeShown] {
                    notice->show();
                    notice->raise();
                    noticeShown = true;
                    QMetaObject::invokeMethod(notice, &QWidget::hide, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);
    show();

    ScriptRun run(clickButton(), m_window, 5s);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_clicks == 1; }));
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(run.lines.filter(QStringLiteral("step 1 ")).join(u'\n').toStdString(), "E2E: step 1 done");
}

} // namespace
} // namespace korvan::host
