/*
 * Drives the settings, theme and reminder pages through simulated clicks and keys, then checks
 * what they show and what reaches the state holders behind them. Page callbacks are lambdas over
 * fixture members, so a test sets those members, opens the page, acts, and reads counters or lists
 * back. The reminder page talks to an in-memory backend whose deletes stay pending until a test
 * answers them. Since answers may arrive in a later turn of the event loop, tests wait with
 * settle() before reading a result that depends on one. Preferences live in a temporary directory,
 * so no test sees another's values.
 */
#include "core/data/app_exception.h"
#include "core/data/preferences_store.h"
#include "core/theme/theme_bloc.h"
#include "core/widgets/snack_bar.h"
#include "features/settings/blocs/reminder_defaults_cubit.h"
#include "features/settings/blocs/settings_cubit.h"
#include "features/settings/ui/new_reminder_dialog.h"
#include "features/settings/ui/reminder_settings_screen.h"
#include "features/settings/ui/settings_screen.h"
#include "features/settings/ui/theme_settings_view.h"

#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::settle;

// Gives an empty string when no bar is up, so a test can poll isEmpty() to learn when a message
// has appeared.
QString snackText(QWidget *context)
{
    SnackBar *bar = SnackBar::current(context);
    return bar ? bar->text() : QString();
}

// A page shown in a window of its own, as the router shows it.
template<typename Page>
struct ShownPage
{
    // Owns the page: show() passes the window as the page's parent, so destroying the window
    // deletes the page and the pointer below must not be deleted by hand.
    QWidget window;
    Page *page = nullptr;

    // Call it once per ShownPage: a QWidget takes a single layout, and a second call would try to
    // install another on the same window. The page type must accept its parent as the last
    // constructor argument.
    template<typename... Args>
    void show(Args &&...args)
    {
        auto *column = new QVBoxLayout(&window);
        page = new Page(std::forward<Args>(args)..., &window);
        column->addWidget(page);
        window.resize(800, 600);
        window.show();
    }
};

// The settings page over a session and a version service that the test stands in for.
struct SettingsScreenFixture : ::testing::Test
{
    // Declared first because the preferences path is built from it, and destroyed last, after the
    // members that use the store.
    QTemporaryDir dir;
    std::shared_ptr<PreferencesStore> preferences =
        std::make_shared<PreferencesStore>(dir.filePath(u"preferences.json"_s));
    // The page reads this through a callback at the moment it asks, so a test may change it after
    // the page is open.
    std::optional<QString> staffName;
    // Collects, in order, the values the settings cubit hands to the session. A false is already
    // there before the first click, so one click gives {false, true}.
    std::vector<bool> sessionValues;
    int signOuts = 0;
    std::vector<QString> opened;
    int checks = 0;
    // Set this and versionFails before open(), since the page asks for the version on its own and
    // a later change might go unseen.
    std::optional<QString> version = u"2.7.1+96"_s;
    bool versionFails = false;
    std::shared_ptr<SettingsCubit> settings =
        std::make_shared<SettingsCubit>(preferences, [this](bool value) { sessionValues.push_back(value); });
    // Declared last so that it is destroyed first: the page goes while the counters, lists and
    // cubit its callbacks refer to still exist.
    ShownPage<SettingsScreen> shown;

    SettingsScreen *open()
    {
        shown.show(SettingsScreenParts{
            .settings = settings,
            .currentStaffName = [this] { return staffName; },
            .signOut = [this] { ++signOuts; },
            .open = [this](const QString &route) { opened.push_back(route); },
            .versionText =
                [this]() {
                    // Both outcomes go through atOnce, so the page receives a failure by the same
                    // path as an answer, not as a throw out of the callback itself.
                    return testing::atOnce([&]() -> std::optional<QString> {
                        // The failure wins over the value: with version "x" and versionFails set,
                        // the page never gets "x".
                        if (versionFails)
                            throw AppException(u"no version"_s);
                        return version;
                    });
                },
            .checkForUpdates = [this](QWidget *) { ++checks; },
        });
        return shown.page;
    }
};

// The recorded routes are compared as an ordered list, so an entry that opened twice, or opened
// its neighbour's page, would fail the test as surely as one that did nothing.
TEST_F(SettingsScreenFixture, EachEntryOpensItsPageByRouteName)
{
    SettingsScreen *screen = open();
    const QStringList routes{u"reminder-settings"_s, u"company-settings"_s, u"stores"_s, u"staff"_s,
                             u"themeSettings"_s};
    for (const QString &route : routes) {
        SettingsEntry *entry = screen->entry(route);
        // Stops here when a route has no entry, since the click below needs a real widget; the
        // message names the route.
        ASSERT_NE(entry, nullptr) << route.toStdString();
        QTest::mouseClick(entry, Qt::LeftButton);
    }
    // The keyboard opens an entry too.
    screen->entry(u"staff"_s)->setFocus();
    // This key press is the sixth expected route: five from the clicks in list order, then "staff"
    // again.
    QTest::keyClick(screen->entry(u"staff"_s), Qt::Key_Return);
    EXPECT_EQ(opened, (std::vector<QString>{u"reminder-settings"_s, u"company-settings"_s, u"stores"_s, u"staff"_s,
                                            u"themeSettings"_s, u"staff"_s}));
}

TEST_F(SettingsScreenFixture, SingleUserSubtitleNamesTheSessionsStaffMemberOrNobody)
{
    SettingsScreen *screen = open();
    EXPECT_EQ(screen->singleUserSubtitle()->text(), u"Utente Nessuno selezionato automaticamente"_s);
    staffName = u"Mario Rossi"_s;
    // Assigning staffName sends no signal. The toggle changes the cubit's state, and the subtitle
    // is expected to read the name again on that change.
    settings->toggleSingleUserMode();
    EXPECT_EQ(screen->singleUserSubtitle()->text(), u"Utente Mario Rossi selezionato automaticamente"_s);
}

// Three results are compared after a switch: the box, the stored preference and the values sent to
// the session. The session list also shows that one click sends exactly one value, because a
// repeated send would lengthen it.
TEST_F(SettingsScreenFixture, TheBoxSwitchesSessionAndPreferenceAndFollowsTheHolder)
{
    SettingsScreen *screen = open();
    EXPECT_FALSE(screen->singleUserBox()->isChecked());
    QTest::mouseClick(screen->singleUserBox(), Qt::LeftButton);
    EXPECT_TRUE(screen->singleUserBox()->isChecked());
    EXPECT_TRUE(settings->state().isSingleUserMode);
    EXPECT_EQ(preferences->getBool(u"isSingleUserMode"_s), true);
    EXPECT_EQ(sessionValues, (std::vector<bool>{false, true}));
    screen->singleUserBox()->click();
    EXPECT_FALSE(screen->singleUserBox()->isChecked());
    EXPECT_EQ(preferences->getBool(u"isSingleUserMode"_s), false);
    EXPECT_EQ(sessionValues, (std::vector<bool>{false, true, false}));

    // The whole entry is the switch: a click on its title or beside the icon turns it too.
    auto *entry = screen->findChild<QWidget *>(u"singleUserEntry"_s);
    ASSERT_NE(entry, nullptr);
    // Clicks the entry's middle, away from the box itself, and must turn the switch on; the click
    // near the top left corner then turns it off. That adds true and false to the three values
    // already recorded.
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(entry->width() / 2, entry->height() / 2));
    EXPECT_TRUE(screen->singleUserBox()->isChecked());
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(screen->singleUserBox()->isChecked());
    EXPECT_EQ(sessionValues, (std::vector<bool>{false, true, false, true, false}));
}

// One answer of the version service and the subtitle it must lead to. An empty version and a
// missing one are different cases, and when fails is set the version is ignored.
struct VersionCase
{
    std::optional<QString> version;
    bool fails;
    const char *subtitle;
};

// Joins the settings fixture with a parameter, so each case gets a fresh page, preferences file
// and counters.
class SettingsVersionTest : public SettingsScreenFixture, public ::testing::WithParamInterface<VersionCase>
{};

TEST_P(SettingsVersionTest, TheVersionEntryShowsWhatTheServiceAnsweredAndStartsTheCheck)
{
    version = GetParam().version;
    versionFails = GetParam().fails;
    SettingsScreen *screen = open();
    // The subtitles hold characters outside ASCII, such as the bullet and "à", so the plain char
    // text has to be decoded as UTF-8 before comparing.
    const QString expected = QString::fromUtf8(GetParam().subtitle);
    EXPECT_TRUE(settle([&] { return screen->versionEntry()->subtitle()->text() == expected; }))
        << screen->versionEntry()->subtitle()->text().toStdString();
    // The check must start whatever the service answered, the failing case included.
    QTest::mouseClick(screen->versionEntry(), Qt::LeftButton);
    EXPECT_EQ(checks, 1);
}

// A known version is put before the hint, an empty one leaves only the wording without a version,
// and a missing answer and a failure both show "..." in its place.
INSTANTIATE_TEST_SUITE_P(Answers, SettingsVersionTest,
                         ::testing::Values(VersionCase{u"2.7.1+96"_s, false,
                                                       "2.7.1+96 • Tocca per verificare aggiornamenti"},
                                           VersionCase{u""_s, false, "Verifica disponibilità aggiornamenti"},
                                           VersionCase{std::nullopt, false, "... • Tocca per verificare aggiornamenti"},
                                           VersionCase{u"x"_s, true, "... • Tocca per verificare aggiornamenti"}));

TEST_F(SettingsScreenFixture, LogoutSignsOut)
{
    SettingsScreen *screen = open();
    EXPECT_EQ(screen->logoutButton()->text(), u"Logout"_s);
    QTest::mouseClick(screen->logoutButton(), Qt::LeftButton);
    EXPECT_EQ(signOuts, 1);
}

TEST(ThemeSettingsViewTest, ShowsTheStoredModeAndSwitchesToTheChosenOne)
{
    QTemporaryDir dir;
    auto preferences = std::make_shared<PreferencesStore>(dir.filePath(u"preferences.json"_s));
    // Stored before the bloc exists, so the load event below has a value to find and "dark" can
    // only come from the preferences.
    preferences->setString(QString::fromUtf8(kThemeModeSettingKey), u"dark"_s);
    auto theme = std::make_shared<ThemeBloc>(preferences);
    theme->add(LoadThemeEvent{});
    // The event is not assumed to be handled at once. The view is built only after the mode has
    // arrived, so it must show the stored choice from the start.
    ASSERT_TRUE(settle([&] { return theme->state().mode == AppThemeMode::dark; }));
    int backs = 0;
    ShownPage<ThemeSettingsView> shown;
    shown.show(theme, [&backs] { ++backs; });
    ThemeSettingsView *view = shown.page;
    EXPECT_TRUE(view->choice(AppThemeMode::dark)->isChecked());
    EXPECT_EQ(view->choice(AppThemeMode::light)->text(), u"Chiaro"_s);

    QRadioButton *light = view->choice(AppThemeMode::light);
    // A radio button reacts only over its indicator and label. The default click point is the
    // widget's centre, which can lie beyond a short label when the layout stretches the button, so
    // the click goes 8 pixels from the left edge.
    QTest::mouseClick(light, Qt::LeftButton, {}, QPoint(8, light->height() / 2));
    ASSERT_TRUE(settle([&] { return theme->state().mode == AppThemeMode::light; }));
    EXPECT_TRUE(view->choice(AppThemeMode::light)->isChecked());
    EXPECT_FALSE(view->choice(AppThemeMode::dark)->isChecked());
    EXPECT_EQ(preferences->getString(QString::fromUtf8(kThemeModeSettingKey)), u"light"_s);

    QTest::mouseClick(view->findChild<QToolButton *>(u"pageBackButton"_s), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
}

// Uses the same company "c1" and staff member "s1" that the reminder fixture reports as current.
// The channel is the stored word, "push" or "email", not the text on the card.
ReminderDefaultModel storedRule(const QString &id, qint64 minutes, const QString &channel)
{
    return {.id = id, .companyId = u"c1"_s, .staffId = u"s1"_s, .minutesBefore = minutes, .channel = channel};
}

// The reminder page over a backend the test stands in for: it keeps rules, refuses identical ones and
// answers deletes by hand.
struct ReminderScreenFixture : ::testing::Test
{
    // The backend's own list, in the order of insertion. Fill it before open() to start with rules
    // already there.
    std::vector<ReminderDefaultModel> stored;
    // Each delete takes the next answer, numbered from 0 in the order of the calls: fail(0)
    // answers the first delete and resolve(1, true) the second.
    testing::PendingAnswers<bool> deletes;
    int nextId = 1;
    std::shared_ptr<ReminderDefaultsCubit> cubit = std::make_shared<ReminderDefaultsCubit>(ReminderDefaultsSources{
        .load =
            [this](QString, QString) {
                return testing::atOnce([&]() -> std::vector<ReminderDefaultModel> {
                    // Sorts a copy, so the backend keeps insertion order. The sort is stable, so
                    // rules with equal minutes stay as added: 1 day by e-mail, 5 minutes by push,
                    // 5 minutes by e-mail come back as 5 push, 5 e-mail, 1 day.
                    auto list = stored;
                    std::stable_sort(list.begin(), list.end(),
                                     [](const auto &a, const auto &b) { return a.minutesBefore < b.minutesBefore; });
                    return list;
                });
            },
        .add =
            [this](ReminderDefaultModel rule) {
                return testing::atOnce([&]() -> ReminderDefaultModel {
                    for (const auto &kept : stored) {
                        // Two rules are identical only when both minutes and channel match; 5
                        // minutes by push and 5 minutes by e-mail can stand side by side.
                        if (kept.minutesBefore == rule.minutesBefore && kept.channel == rule.channel)
                            throw AppException(u"Hai già impostato questo identico promemoria."_s);
                    }
                    // The id is given after the duplicate check, so a refused rule neither uses up
                    // a number nor enters the list.
                    rule.id = QString::number(nextId++);
                    stored.push_back(rule);
                    return rule;
                });
            },
        .remove =
            [this](QString id) {
                // The rule is erased only after the pending answer succeeds; a failed one leaves
                // stored as it was. The id is captured by value because this runs after the
                // callback has returned.
                return testing::afterTurn(deletes.next(), [this, id] {
                    std::erase_if(stored, [&id](const auto &rule) { return rule.id == id; });
                });
            },
        .companyId = [] { return std::optional(u"c1"_s); },
        .staffId = [] { return std::optional(u"s1"_s); },
    });
    ShownPage<ReminderSettingsScreen> shown;

    ReminderSettingsScreen *open()
    {
        shown.show(cubit, [] {});
        // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(settle([this] { return cubit->state().status == ReminderDefaultsStatus::success; }));
        return shown.page;
    }

    [[nodiscard]] QStringList cardTexts() const
    {
        QStringList texts;
        // Keeps the order in which the page lists its cards, so comparing the result checks the
        // sorting as well as the wording.
        for (QWidget *card : shown.page->cards()) {
            texts.append(card->findChild<QLabel *>(u"reminderWhen"_s)->text() + u" / "_s +
                         card->findChild<QLabel *>(u"reminderChannel"_s)->text());
        }
        return texts;
    }

    // The dialog the floating button opened, once it shows.
    [[nodiscard]] NewReminderDialog *openDialog() const
    {
        QTest::mouseClick(shown.page->addButton(), Qt::LeftButton);
        NewReminderDialog *dialog = nullptr;
        EXPECT_TRUE(settle([&] {
            // Only a visible dialog counts: one closed earlier may still be a child of the page.
            // If none shows in time the result stays null, so callers assert on it first.
            for (auto *found : shown.page->findChildren<NewReminderDialog *>())
                dialog = found->isVisible() ? found : dialog;
            return dialog != nullptr;
        }));
        return dialog;
    }

    // Chooses in the dialog as a user would and presses its button; it opens at 15 minutes by notification.
    void addThroughDialog(int whenIndex, int channelIndex)
    {
        NewReminderDialog *dialog = openDialog();
        // A fatal check leaves only this helper, not the test that called it; the caller's own
        // wait for the card count then fails.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->whenBox()->currentText(), u"15 minuti prima"_s);
        EXPECT_EQ(dialog->channelBox()->currentText(), u"Notifica App (Push)"_s);
        dialog->whenBox()->setCurrentIndex(whenIndex);
        dialog->channelBox()->setCurrentIndex(channelIndex);
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        // The dialog may be deleted as it closes, so a QPointer watches it; it turns null then,
        // where a plain pointer would dangle. Either gone or hidden counts as closed.
        EXPECT_TRUE(settle([dialog = QPointer(dialog)] { return !dialog || !dialog->isVisible(); }));
    }
};

TEST_F(ReminderScreenFixture, WithoutRulesTheEmptyMessageShows)
{
    ReminderSettingsScreen *screen = open();
    EXPECT_TRUE(screen->cards().isEmpty());
    const auto labels = screen->findChildren<QLabel *>();
    // Visibility is checked too, since a label with this text could exist while hidden.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
        return label->isVisible() && label->text() == u"Nessun promemoria predefinito."_s;
    }));
}

TEST_F(ReminderScreenFixture, RulesAddedThroughTheDialogAreListedShortestFirst)
{
    open();
    addThroughDialog(4, 1); // 1 day, e-mail
    // Waits for the card before opening the next dialog, so the additions reach the backend in a
    // known order.
    ASSERT_TRUE(settle([this] { return shown.page->cards().size() == 1; }));
    addThroughDialog(0, 0); // 5 minutes, notification
    ASSERT_TRUE(settle([this] { return shown.page->cards().size() == 2; }));
    addThroughDialog(0, 1); // the same minutes by e-mail is a rule of its own
    ASSERT_TRUE(settle([this] { return shown.page->cards().size() == 3; }));
    EXPECT_EQ(cardTexts(), (QStringList{u"5 minuti prima / Tramite Notifica App"_s, u"5 minuti prima / Tramite Email"_s,
                                        u"1 giorno prima / Tramite Email"_s}));
}

TEST_F(ReminderScreenFixture, ACancelledDialogAddsNothing)
{
    open();
    NewReminderDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    // Gives a wrongly sent addition time to arrive; without this turn the checks below could pass
    // merely by running too early.
    testing::letAnswersArrive();
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(cubit->state().status, ReminderDefaultsStatus::success);
}

TEST_F(ReminderScreenFixture, ASecondIdenticalRuleShowsTheDuplicateMessageAndTheListKeepsOne)
{
    open();
    addThroughDialog(2, 0); // 1 hour, notification
    ASSERT_TRUE(settle([this] { return shown.page->cards().size() == 1; }));
    addThroughDialog(2, 0);
    ASSERT_TRUE(settle([this] { return !snackText(shown.page).isEmpty(); }));
    // The bar puts "Exception: " before the text the backend threw.
    EXPECT_EQ(snackText(shown.page), u"Exception: Hai già impostato questo identico promemoria."_s);
    // The failed addition must not leave the page in an error state: the status returns to
    // success, and only then is the list read.
    ASSERT_TRUE(settle([this] { return cubit->state().status == ReminderDefaultsStatus::success; }));
    EXPECT_EQ(cardTexts(), QStringList{u"1 ora prima / Tramite Notifica App"_s});
}

TEST_F(ReminderScreenFixture, ADeletedCardLeavesAtOnceAndComesBackWhenTheBackendRefuses)
{
    stored = {storedRule(u"a"_s, 5, u"push"_s), storedRule(u"b"_s, 90, u"email"_s)};
    open();
    // 90 minutes is worded "1 ore prima", apart from the "1 ora prima" that the one-hour choice of
    // the dialog gives.
    EXPECT_EQ(cardTexts(), (QStringList{u"5 minuti prima / Tramite Notifica App"_s, u"1 ore prima / Tramite Email"_s}));

    QWidget *first = shown.page->cards().at(0);
    QTest::mouseClick(first->findChild<QToolButton *>(u"deleteReminderButton"_s), Qt::LeftButton);
    // Read without waiting, while the delete is still unanswered: the card must go on the click,
    // not on the backend's reply.
    EXPECT_EQ(cardTexts(), QStringList{u"1 ore prima / Tramite Email"_s});
    deletes.fail(0, std::make_exception_ptr(AppException(u"Errore durante l'eliminazione: permission denied"_s)));
    ASSERT_TRUE(settle([this] { return !snackText(shown.page).isEmpty(); }));
    EXPECT_EQ(snackText(shown.page), u"Exception: Errore durante l'eliminazione: permission denied"_s);
    // The refused rule returns to its old place at the head of the list, not to the end.
    EXPECT_EQ(cardTexts(), (QStringList{u"5 minuti prima / Tramite Notifica App"_s, u"1 ore prima / Tramite Email"_s}));

    // The cards are fetched again because the list has changed since the first click, and index 1
    // is the e-mail rule only now that the other is back.
    QTest::mouseClick(shown.page->cards().at(1)->findChild<QToolButton *>(u"deleteReminderButton"_s), Qt::LeftButton);
    deletes.resolve(1, true);
    // Waits on the backend's list rather than the cards, since the card leaves before the answer.
    // One rule left also proves that the refused delete erased nothing.
    ASSERT_TRUE(settle([this] { return stored.size() == 1; }));
    EXPECT_EQ(cardTexts(), QStringList{u"5 minuti prima / Tramite Notifica App"_s});
    EXPECT_EQ(stored.size(), 1u);
}

} // namespace
} // namespace korvan
