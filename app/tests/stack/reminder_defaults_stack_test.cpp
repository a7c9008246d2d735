/*
 * Runs the default-reminder calls of SettingsRepository against a running backend and checks what
 * is stored, what is refused and what stays hidden between accounts. Each test starts with two
 * tenants of its own, and each repository works through a client signed in as one user, so it
 * reaches just the rows the backend grants that user. Calls meant to succeed go through runTask,
 * and expected failures through failureOf, which turns the exception into its message. Most tests
 * read the rules back at the end, because a missing error alone does not prove what the table
 * holds.
 */
#include "core/data/app_exception.h"
#include "features/settings/data/settings_repository.h"

#include "stack_testing.h"

#include <supabase/client.h>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Default reminders through the repository, signed in as the people of two companies.
class ReminderDefaultsOnStack : public testing::StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        // A return inside the base SetUp does not end this one, so without this check the admin
        // would be built although there is no stack to talk to.
        if (noStack())
            return;
        m_admin = std::make_unique<testing::StackAdmin>(m_stack);
        m_mine = m_admin->createTenant(u"reminders"_s);
        m_theirs = m_admin->createTenant(u"reminders-other"_s);
    }

    // Signs in on each call, so one test can hold several repositories that act as different users
    // side by side.
    [[nodiscard]] SettingsRepository repositoryOf(const testing::TestUser &user) const
    {
        return SettingsRepository(testing::signedInClient(m_stack, user.email, user.password));
    }

    // The id is not set here. Tests that need it take it from the model addReminderDefault
    // returns.
    [[nodiscard]] static ReminderDefaultModel ruleOf(const testing::TestTenant &tenant, qint64 minutes,
                                                     const QString &channel)
    {
        return {.companyId = tenant.companyId, .staffId = tenant.staffId, .minutesBefore = minutes, .channel = channel};
    }

    // The failure's message, or none when the task succeeded.
    template<typename T>
    [[nodiscard]] static std::optional<QString> failureOf(QCoro::Task<T> task)
    {
        // Only AppException counts as the expected failure. An exception of another type leaves
        // this function and fails the test.
        try {
            (void)testing::runTask(std::move(task));
        } catch (const AppException &error) {
            return error.message();
        }
        // No value means success, so a failure whose message is empty still counts as a failure.
        return std::nullopt;
    }

    std::unique_ptr<testing::StackAdmin> m_admin;
    testing::TestTenant m_mine;
    testing::TestTenant m_theirs;
};

TEST_F(ReminderDefaultsOnStack, RulesAreStoredListedShortestFirstAndDeleted)
{
    const SettingsRepository repository = repositoryOf(m_mine.user);
    // The tenant is new, so the list starts empty and the exact counts further down hold.
    EXPECT_TRUE(testing::runTask(repository.getMyReminderDefaults(m_mine.companyId, m_mine.staffId)).empty());

    const ReminderDefaultModel day =
        testing::runTask(repository.addReminderDefault(ruleOf(m_mine, 1440, kReminderChannelEmail)));
    // Stops the test here when the id is missing, since the delete below dereferences it.
    ASSERT_TRUE(day.id.has_value());
    EXPECT_EQ(day.minutesBefore, 1440);
    EXPECT_EQ(day.channel, kReminderChannelEmail);
    (void)testing::runTask(repository.addReminderDefault(ruleOf(m_mine, 5, kReminderChannelPush)));
    // The same minutes by the other channel is a rule of its own.
    (void)testing::runTask(repository.addReminderDefault(ruleOf(m_mine, 5, kReminderChannelEmail)));

    // Only the minutes are compared: the two rules of 5 minutes tie, and the test leaves their
    // order by channel open.
    std::vector<qint64> minutes;
    for (const auto &rule : testing::runTask(repository.getMyReminderDefaults(m_mine.companyId, m_mine.staffId)))
        minutes.push_back(rule.minutesBefore);
    EXPECT_EQ(minutes, (std::vector<qint64>{5, 5, 1440}));

    testing::runTask(repository.deleteReminderDefault(*day.id));
    // Three rules were added and the one of 1440 minutes is gone, which leaves the two of 5.
    EXPECT_EQ(testing::runTask(repository.getMyReminderDefaults(m_mine.companyId, m_mine.staffId)).size(), 2u);
}

TEST_F(ReminderDefaultsOnStack, AnIdenticalRuleIsRefusedWithTheDuplicateSentence)
{
    const SettingsRepository repository = repositoryOf(m_mine.user);
    (void)testing::runTask(repository.addReminderDefault(ruleOf(m_mine, 60, kReminderChannelPush)));
    // An accepted duplicate would give no value, which differs from the sentence and so fails this
    // check as well.
    EXPECT_EQ(failureOf(repository.addReminderDefault(ruleOf(m_mine, 60, kReminderChannelPush))),
              kDuplicateReminderText);
    EXPECT_EQ(testing::runTask(repository.getMyReminderDefaults(m_mine.companyId, m_mine.staffId)).size(), 1u);
}

TEST_F(ReminderDefaultsOnStack, ABadRuleFailsWithTheSaveSentenceAndTheBackendsText)
{
    const SettingsRepository repository = repositoryOf(m_mine.user);
    // The rule differs from the accepted ones in two values at once, 0 minutes and the channel
    // fax, so the test does not tell which of them is refused first.
    const std::optional<QString> failure = failureOf(repository.addReminderDefault(ruleOf(m_mine, 0, u"fax"_s)));
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(u"Errore salvataggio promemoria: "_s)) << failure->toStdString();
    // A message made of the prefix alone would have equal size, so the strict comparison demands
    // further text after it.
    EXPECT_GT(failure->size(), QString(u"Errore salvataggio promemoria: "_s).size());
}

TEST_F(ReminderDefaultsOnStack, NobodyReadsWritesOrDeletesAnotherCompanysRules)
{
    const SettingsRepository mine = repositoryOf(m_mine.user);
    const SettingsRepository theirs = repositoryOf(m_theirs.user);
    const ReminderDefaultModel kept =
        testing::runTask(theirs.addReminderDefault(ruleOf(m_theirs, 15, kReminderChannelPush)));

    // A foreign read is not an error; it simply finds no rows.
    EXPECT_TRUE(testing::runTask(mine.getMyReminderDefaults(m_theirs.companyId, m_theirs.staffId)).empty());
    // A rule for the other company's staff member, whether filed under its company or under one's own.
    EXPECT_TRUE(failureOf(mine.addReminderDefault(ruleOf(m_theirs, 30, kReminderChannelPush))).has_value());
    ReminderDefaultModel crossed = ruleOf(m_mine, 30, kReminderChannelPush);
    crossed.staffId = m_theirs.staffId;
    EXPECT_TRUE(failureOf(mine.addReminderDefault(crossed)).has_value());
    // The delete is expected to end without an exception even though it removes nothing, so the
    // proof is the owner's own read below.
    testing::runTask(mine.deleteReminderDefault(*kept.id));

    const auto left = testing::runTask(theirs.getMyReminderDefaults(m_theirs.companyId, m_theirs.staffId));
    ASSERT_EQ(left.size(), 1u);
    // Compares the whole model, so a changed field would show as well as a missing row.
    EXPECT_EQ(left[0], kept);
}

TEST_F(ReminderDefaultsOnStack, AColleagueOfTheSameCompanyNeitherSeesNorWritesAnothersRules)
{
    const SettingsRepository owner = repositoryOf(m_mine.user);
    (void)testing::runTask(owner.addReminderDefault(ruleOf(m_mine, 120, kReminderChannelEmail)));

    // The clerk belongs to the same company, so a backend check on the company alone would let the
    // clerk see and write the owner's rules. Only a check on the staff member passes this test.
    const testing::TestUser clerk = m_admin->createSignedInUser(u"reminder-clerk"_s);
    (void)m_admin->insert(u"staff_members"_s, {{"company_id", m_mine.companyId},
                                               {"user_id", clerk.id},
                                               {"name", "Commesso"},
                                               {"system_role", "user"},
                                               {"has_joined", true}});
    const SettingsRepository colleague = repositoryOf(clerk);
    EXPECT_TRUE(testing::runTask(colleague.getMyReminderDefaults(m_mine.companyId, m_mine.staffId)).empty());
    EXPECT_TRUE(failureOf(colleague.addReminderDefault(ruleOf(m_mine, 5, kReminderChannelPush))).has_value());
}

} // namespace
} // namespace korvan
