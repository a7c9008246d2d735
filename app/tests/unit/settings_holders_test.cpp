/*
 * Checks the holders behind the settings pages: the editor of reminder defaults and the switch for
 * single-user mode. The reminder tests drive a cubit whose load, add and remove calls are recorded
 * and stay open until the test answers them by index, so late and refused answers can be played in
 * a chosen order. A recorder collects the states in between, and settle() waits for the one
 * expected. The switch is tested on a preferences file in a temporary folder and a callback that
 * notes each value given to the session.
 */
#include "core/data/app_exception.h"
#include "core/data/preferences_store.h"
#include "features/settings/blocs/reminder_defaults_cubit.h"
#include "features/settings/blocs/settings_cubit.h"
#include "features/settings/models/reminder_default_model.h"

#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PendingAnswers;
using testing::settle;
using Status = ReminderDefaultsStatus;

// Fills in company "c1" and staff member "s1", the same ids the fixture's session starts with, so
// a test names only what differs between its rules.
ReminderDefaultModel rule(const char *id, qint64 minutes, const QString &channel = kReminderChannelPush)
{
    return {.id = QString::fromUtf8(id),
            .companyId = u"c1"_s,
            .staffId = u"s1"_s,
            .minutesBefore = minutes,
            .channel = channel};
}

struct FriendlyTimeCase
{
    qint64 minutes;
    const char *text;
};

class FriendlyTimeTest : public ::testing::TestWithParam<FriendlyTimeCase>
{};

TEST_P(FriendlyTimeTest, ReadsWholeHoursAndDays)
{
    EXPECT_EQ(friendlyTime(GetParam().minutes), QString::fromUtf8(GetParam().text));
}

// The values sit on both sides of each limit: 59 is still minutes and 60 is an hour, 1439 is still
// 23 hours and 1440 is a day. Division drops the rest, so 1439 / 60 gives 23.
INSTANTIATE_TEST_SUITE_P(Minutes, FriendlyTimeTest,
                         ::testing::Values(FriendlyTimeCase{5, "5 minuti prima"},
                                           FriendlyTimeCase{45, "45 minuti prima"},
                                           FriendlyTimeCase{59, "59 minuti prima"}, FriendlyTimeCase{60, "1 ora prima"},
                                           FriendlyTimeCase{61, "1 ore prima"}, FriendlyTimeCase{90, "1 ore prima"},
                                           FriendlyTimeCase{120, "2 ore prima"}, FriendlyTimeCase{1439, "23 ore prima"},
                                           FriendlyTimeCase{1440, "1 giorno prima"},
                                           FriendlyTimeCase{1500, "1 giorni prima"},
                                           FriendlyTimeCase{2880, "2 giorni prima"}));

TEST(ReminderDefaultModelTest, ReadsAStoredRowAndWritesTheIdOnlyWhenSet)
{
    const QJsonObject row{{u"id"_s, u"r1"_s},         {u"company_id"_s, u"c1"_s},
                          {u"staff_id"_s, u"s1"_s},   {u"minutes_before"_s, 60},
                          {u"channel"_s, u"email"_s}, {u"created_at"_s, u"2026-01-01T09:00:00+00:00"_s}};
    const auto read = readRecord<ReminderDefaultModel>(row);
    // The row's created_at has no counterpart in the expected rule, and the two still compare
    // equal.
    EXPECT_EQ(read, rule("r1", 60, kReminderChannelEmail));
    EXPECT_FALSE(read.isPush());

    ReminderDefaultModel fresh = read;
    // A rule without an id stands for one not stored yet; the written object must then have no
    // "id" key at all, not a null one.
    fresh.id.reset();
    const QJsonObject written = writeRecord(fresh);
    EXPECT_EQ(written, (QJsonObject{{u"company_id"_s, u"c1"_s},
                                    {u"staff_id"_s, u"s1"_s},
                                    {u"minutes_before"_s, 60},
                                    {u"channel"_s, u"email"_s}}));
    // A row with only an id is refused with an exception instead of being filled up with defaults.
    EXPECT_THROW((void)readRecord<ReminderDefaultModel>(QJsonObject{{u"id"_s, u"r1"_s}}), std::exception);
}

TEST(ReminderDefaultsStateTest, AFailureKeepsItsMessageUntilAnotherStatus)
{
    const ReminderDefaultsState failed =
        ReminderDefaultsState{}.copyWith(Status::failure, u"Exception: x"_s, QList{rule("r1", 5)});
    // Naming no message keeps the old one only while the status stays failure. A change to loading
    // drops it, and a message that is given replaces it.
    EXPECT_EQ(failed.copyWith(Status::failure).errorMessage, u"Exception: x"_s);
    EXPECT_EQ(failed.copyWith(Status::failure).reminders.size(), 1);
    EXPECT_EQ(failed.copyWith(Status::loading).errorMessage, std::nullopt);
    EXPECT_EQ(failed.copyWith(Status::success, u"y"_s).errorMessage, u"y"_s);
}

// The editor over a session and a repository whose answers the test gives by hand.
struct ReminderDefaultsFixture : ::testing::Test
{
    // Read through lambdas each time the cubit asks, so a test can sign the company or the staff
    // member out by resetting these.
    std::optional<QString> companyId = u"c1"_s;
    std::optional<QString> staffId = u"s1"_s;
    std::vector<std::pair<QString, QString>> loadedFor;
    std::vector<ReminderDefaultModel> added;
    std::vector<QString> removed;
    // Each call of next() opens one more answer. The test resolves or fails it by its number,
    // counted from 0 in the order of asking.
    PendingAnswers<std::vector<ReminderDefaultModel>> loads;
    PendingAnswers<ReminderDefaultModel> adds;
    PendingAnswers<bool> removals;
    // Declared after the lists and answers because its lambdas use them: members are built in this
    // order and destroyed in the reverse one, so the cubit goes first.
    ReminderDefaultsCubit holder{ReminderDefaultsSources{
        .load =
            [this](QString company, QString staff) {
                loadedFor.emplace_back(company, staff);
                return loads.next();
            },
        .add =
            [this](ReminderDefaultModel rule) {
                added.push_back(rule);
                return adds.next();
            },
        .remove =
            [this](QString id) {
                removed.push_back(std::move(id));
                // The bool only gives the test something to resolve; the empty function drops it,
                // while a failure still reaches the cubit.
                return testing::afterTurn(removals.next(), [] {});
            },
        .companyId = [this] { return companyId; },
        .staffId = [this] { return staffId; },
    }};
    // Attached to the finished holder, so the recorded states begin with the first change; after
    // one load they are loading and success.
    testing::StateRecorder<ReminderDefaultsCubit> recorder{holder};

    [[nodiscard]] std::vector<Status> statuses() const
    {
        std::vector<Status> list;
        for (const auto &state : recorder.states())
            list.push_back(state.status);
        return list;
    }

    [[nodiscard]] std::vector<qint64> minutesShown() const
    {
        std::vector<qint64> list;
        for (const auto &shown : holder.state().reminders)
            list.push_back(shown.minutesBefore);
        return list;
    }

    // Starts a load and answers the newest request, number asked() - 1, so it also works when
    // earlier loads were made. An ASSERT in here ends only this helper, not the test that called
    // it.
    void loadWith(std::vector<ReminderDefaultModel> rules)
    {
        holder.loadReminders();
        loads.resolve(loads.asked() - 1, std::move(rules));
        ASSERT_TRUE(settle([this] { return holder.state().status == Status::success; }));
    }
};

TEST_F(ReminderDefaultsFixture, LoadsTheSessionsStaffMembersRulesInTheBackendsOrder)
{
    loadWith({rule("a", 5), rule("b", 1440, kReminderChannelEmail)});
    EXPECT_EQ(loadedFor, (std::vector<std::pair<QString, QString>>{{u"c1"_s, u"s1"_s}}));
    // Two states and no more: the list and the success arrive together.
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::loading, Status::success}));
    EXPECT_EQ(minutesShown(), (std::vector<qint64>{5, 1440}));
}

TEST_F(ReminderDefaultsFixture, AFailedLoadShowsItsTextAndKeepsTheList)
{
    loadWith({rule("a", 5)});
    holder.loadReminders();
    // Number 1 is the second load; number 0 was answered in loadWith().
    loads.fail(1, std::make_exception_ptr(AppException(u"Errore nel caricamento delle preferenze notifiche: x"_s)));
    ASSERT_TRUE(settle([this] { return holder.state().status == Status::failure; }));
    // The state's message is the exception's text with "Exception: " put before it.
    EXPECT_EQ(holder.state().errorMessage, u"Exception: Errore nel caricamento delle preferenze notifiche: x"_s);
    EXPECT_EQ(minutesShown(), (std::vector<qint64>{5}));
}

TEST_F(ReminderDefaultsFixture, OnlyTheNewestLoadFillsTheList)
{
    holder.loadReminders();
    holder.loadReminders();
    // The second request is answered first, and the first one then arrives late with other rules,
    // which must not replace the newer list.
    loads.resolve(1, {rule("new", 15)});
    ASSERT_TRUE(settle([this] { return holder.state().status == Status::success; }));
    loads.resolve(0, {rule("old", 60)});
    // The late answer is expected to change nothing, so there is no state to wait for; this gives
    // it time to arrive before the list is checked.
    testing::letAnswersArrive();
    EXPECT_EQ(minutesShown(), (std::vector<qint64>{15}));
}

struct MissingIdentityCase
{
    // False takes that part of the session away before the first load.
    bool company;
    bool staff;
    const char *message;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added here;
// TestWithParam would bring in a second Test base.
class ReminderDefaultsIdentityTest : public ReminderDefaultsFixture,
                                     public ::testing::WithParamInterface<MissingIdentityCase>
{};

TEST_P(ReminderDefaultsIdentityTest, AnOperationWithoutCompanyOrStaffMemberFailsWithoutAsking)
{
    if (!GetParam().company)
        companyId.reset();
    if (!GetParam().staff)
        staffId.reset();
    holder.loadReminders();
    ASSERT_TRUE(settle([this] { return holder.state().status == Status::failure; }));
    EXPECT_EQ(holder.state().errorMessage, QString::fromUtf8(GetParam().message));
    // The missing id is found before the repository is called, so not one load was opened.
    EXPECT_EQ(loads.asked(), 0);

    // The states add up to six: loading and failure for the load above, the same pair for the add,
    // and again for the reading that follows it.
    holder.addReminder(kReminderChannelPush, 60);
    // The failed add reads the list again, which fails the same way.
    ASSERT_TRUE(settle([this] { return statuses().size() == 6; }));
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(holder.state().status, Status::failure);
}

INSTANTIATE_TEST_SUITE_P(
    Session, ReminderDefaultsIdentityTest,
    ::testing::Values(MissingIdentityCase{false, true, "Exception: Nessuna azienda nella sessione"},
                      MissingIdentityCase{true, false, "Exception: Nessun membro dello staff nella sessione"}));

TEST_F(ReminderDefaultsFixture, AnAddedRuleTakesItsPlaceByMinutes)
{
    loadWith({rule("a", 5), rule("b", 1440)});
    holder.addReminder(kReminderChannelEmail, 60);
    // Checked without waiting, so the repository must have been asked before addReminder()
    // returned.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0],
              (ReminderDefaultModel{
                  .companyId = u"c1"_s, .staffId = u"s1"_s, .minutesBefore = 60, .channel = kReminderChannelEmail}));
    // The answer brings the stored rule with its id "c"; the 60 minutes then stand between 5 and
    // 1440 instead of at the end.
    adds.resolve(0, rule("c", 60, kReminderChannelEmail));
    ASSERT_TRUE(settle([this] { return holder.state().reminders.size() == 3; }));
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::loading, Status::success, Status::loading, Status::success}));
    EXPECT_EQ(minutesShown(), (std::vector<qint64>{5, 60, 1440}));
}

TEST_F(ReminderDefaultsFixture, ARefusedAddShowsItsMessageThenReadsTheListAgain)
{
    loadWith({rule("a", 60)});
    holder.addReminder(kReminderChannelPush, 60);
    adds.fail(0, std::make_exception_ptr(AppException(u"Hai già impostato questo identico promemoria."_s)));
    // The second load is the sign that the refusal has been handled; it has to be answered before
    // the status can become success again.
    ASSERT_TRUE(settle([this] { return loads.asked() == 2; }));
    loads.resolve(1, {rule("a", 60)});
    ASSERT_TRUE(settle([this] { return holder.state().status == Status::success; }));
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::loading, Status::success, Status::loading, Status::failure,
                                               Status::loading, Status::success}));
    // State 3 is the failure of the add. The message is read from the record because the reload
    // that follows has already replaced it in the current state.
    EXPECT_EQ(recorder.states()[3].errorMessage, u"Exception: Hai già impostato questo identico promemoria."_s);
    EXPECT_EQ(minutesShown(), (std::vector<qint64>{60}));
}

TEST_F(ReminderDefaultsFixture, ADeletedRuleLeavesAtOnceAndComesBackInItsPlaceWhenRefused)
{
    loadWith({rule("a", 5), rule("b", 60, kReminderChannelPush), rule("c", 60, kReminderChannelEmail)});
    holder.deleteReminder(u"b"_s);
    // No answer has been given yet: the rule leaves the list at once and the status stays success
    // while the removal is still open.
    EXPECT_EQ(removed, std::vector<QString>{u"b"_s});
    EXPECT_EQ(holder.state().status, Status::success);
    EXPECT_EQ(minutesShown(), (std::vector<qint64>{5, 60}));

    removals.fail(0, std::make_exception_ptr(AppException(u"Errore durante l'eliminazione: x"_s)));
    ASSERT_TRUE(settle([this] { return holder.state().status == Status::failure; }));
    EXPECT_EQ(holder.state().errorMessage, u"Exception: Errore durante l'eliminazione: x"_s);
    // "b" and "c" both have 60 minutes, so sorting by minutes alone could not show that "b"
    // returned to its old place; whole rules are compared instead.
    const QList<ReminderDefaultModel> expected{rule("a", 5), rule("b", 60, kReminderChannelPush),
                                               rule("c", 60, kReminderChannelEmail)};
    EXPECT_EQ(holder.state().reminders, expected);
}

TEST_F(ReminderDefaultsFixture, ARefusedDeleteDoesNotBringBackAnotherRuleDeletedMeanwhile)
{
    loadWith({rule("a", 5), rule("b", 60), rule("c", 120)});
    holder.deleteReminder(u"a"_s);
    holder.deleteReminder(u"c"_s);
    // Removal 1 belongs to "c" and succeeds, then removal 0 for "a" is refused. Putting back the
    // whole list from before the first deletion would bring "c" back as well; only "a" with its 5
    // minutes may return beside "b".
    removals.resolve(1, true);
    removals.fail(0, std::make_exception_ptr(AppException(u"Errore durante l'eliminazione: x"_s)));
    ASSERT_TRUE(settle([this] { return holder.state().status == Status::failure; }));
    EXPECT_EQ(minutesShown(), (std::vector<qint64>{5, 60}));
}

// A preferences file that can never be written: its folder is a plain file.
std::shared_ptr<PreferencesStore> unwritablePreferences(const QTemporaryDir &dir)
{
    // Opening it for writing creates the file, and a path that leads through a plain file as if it
    // were a folder cannot be created.
    QFile blocker(dir.filePath(u"blocker"_s));
    EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
    return std::make_shared<PreferencesStore>(dir.filePath(u"blocker/preferences.json"_s));
}

struct SettingsCubitFixture : ::testing::Test
{
    QTemporaryDir dir;
    std::shared_ptr<PreferencesStore> preferences =
        std::make_shared<PreferencesStore>(dir.filePath(u"preferences.json"_s));
    std::vector<bool> sessionValues;
    // Stands in for the session and notes each value in order, so the tests can see how often it
    // was told and what came last.
    std::function<void(bool)> session = [this](bool value) { sessionValues.push_back(value); };
};

TEST_F(SettingsCubitFixture, StartsFromTheRememberedModeAndHandsItToTheSession)
{
    // The cubit is a temporary, and merely creating it hands the stored mode to the session. With
    // nothing stored the mode is false, so the two creations leave false and then true.
    EXPECT_FALSE(SettingsCubit(preferences, session).state().isSingleUserMode);
    preferences->setBool(u"isSingleUserMode"_s, true);
    EXPECT_TRUE(SettingsCubit(preferences, session).state().isSingleUserMode);
    EXPECT_EQ(sessionValues, (std::vector<bool>{false, true}));
}

TEST_F(SettingsCubitFixture, QuickTogglesLeaveSwitchSessionAndPreferenceEqual)
{
    SettingsCubit settings(preferences, session);
    // Five toggles from false end on true and the sixth, further down, on false, so a lost or
    // doubled toggle would show.
    for (int i = 0; i < 5; ++i)
        settings.toggleSingleUserMode();
    EXPECT_TRUE(settings.state().isSingleUserMode);
    EXPECT_TRUE(sessionValues.back());
    // A new store on the same path reads the file again, which shows that the value was written
    // and is not just held in memory.
    EXPECT_EQ(PreferencesStore(preferences->filePath()).getBool(u"isSingleUserMode"_s), true);
    settings.toggleSingleUserMode();
    EXPECT_FALSE(settings.state().isSingleUserMode);
    EXPECT_FALSE(sessionValues.back());
    EXPECT_EQ(PreferencesStore(preferences->filePath()).getBool(u"isSingleUserMode"_s), false);
}

TEST_F(SettingsCubitFixture, AnUnwritablePreferenceStillSwitchesTheSessionAndTheBox)
{
    SettingsCubit settings(unwritablePreferences(dir), session);
    settings.toggleSingleUserMode();
    EXPECT_TRUE(settings.state().isSingleUserMode);
    // The first value comes from creating the cubit and the second from the toggle, so the session
    // is told even though the value cannot be saved.
    EXPECT_EQ(sessionValues, (std::vector<bool>{false, true}));
}

} // namespace
} // namespace korvan
