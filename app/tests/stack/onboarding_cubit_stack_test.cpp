/*
 * Drives the onboarding cubit with a real session on the stack, from the page where the user
 * stands to the next one. start() prepares the account and its rows, signs in and waits for the
 * session to work out the step; a test then awaits a save and checks the cubit's state and the
 * stored rows. The user's requests pass through a loopback proxy, which can refuse chosen ones,
 * while the admin talks to the stack directly and is not affected.
 */
#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "features/onboarding/blocs/onboarding_cubit.h"
#include "features/onboarding/data/session_repositories.h"

#include "loopback_proxy.h"
#include "stack_testing.h"

#include <supabase/client.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::LoopbackProxy;

const QString kPassword = u"korvan-test-1"_s;

// A signed-in user who starts onboarding; by default an owner whose company has a store but who has
// no staff profile yet (onboarding's last page).
class OnboardingOnStack : public ::testing::Test
{
protected:
    void SetUp() override { start(OnboardingStep::staff); }

    // The expected step also decides what is prepared: for the staff page a company and a store
    // exist before sign-in, while for the company page only the account does and both ids stay
    // empty. The rows have to be there first because the session derives its step from them.
    void start(OnboardingStep expectedStep)
    {
        KORVAN_USE_STACK(stack);
        m_facts = stack;
        m_admin = std::make_unique<testing::StackAdmin>(*m_facts);
        m_email = testing::uniqueEmail(u"onboarding"_s);
        m_userId = m_admin->createUser(m_email, kPassword);
        if (expectedStep == OnboardingStep::staff) {
            m_companyId = addCompany();
            m_storeId =
                m_admin->insert(u"stores"_s, {{"company_id", m_companyId}, {"name", "Roma"}, {"address", "Via Roma 1"}})
                    .value("id")
                    .toString();
        }

        // The client gets the proxy's address instead of the stack's, so rules set later apply to
        // the session and to the repository, which share this client.
        m_proxy = std::make_unique<LoopbackProxy>(m_facts->baseUrl());
        m_client = testing::signedInClient(*m_facts, m_email, kPassword, m_proxy->url());
        // The repository links a new profile to the session's current store, as the registry's does.
        m_repository = SessionRepositories::over(m_client, [this]() -> std::optional<QString> {
            // The session is built after the repository, because it needs the repository's loads,
            // so m_session is still null at this moment. The callable looks it up on each call and
            // answers nothing while there is no session or no current store.
            return m_session && m_session->state().currentStore ? m_session->state().currentStore->id : std::nullopt;
        });
        m_session = std::make_shared<SessionCubit>(
            m_client, m_repository.loads(), std::make_shared<PreferencesStore>(m_dir.filePath(u"preferences.json"_s)));
        // The session loads in the background, and its onboarding step is meaningful only after it
        // has left the initial status.
        ASSERT_TRUE(testing::waitUntil([this] { return m_session->state().status != SessionStatus::initial; }));
        ASSERT_EQ(m_session->state().onboardingStep, expectedStep);
    }

    // Written by the admin for this user, so it can also play the part of an earlier attempt that
    // neither the session nor the cubit knows about.
    QString addCompany() const
    {
        return m_admin->insert(u"companies"_s, {{"user_id", m_userId}, {"name", "Ditta"}}).value("id").toString();
    }

    [[nodiscard]] StaffMemberModel profile() const
    {
        StaffMemberModel member;
        member.name = u"Mario Rossi"_s;
        member.email = m_email;
        member.jobTitle = u"Titolare"_s;
        return member;
    }

    // Members are destroyed from last to first: the repository and session go before the client,
    // the client before its proxy, and the folder of the preferences file goes last.
    QTemporaryDir m_dir;
    std::optional<testing::StackFacts> m_facts;
    std::unique_ptr<testing::StackAdmin> m_admin;
    QString m_email, m_userId, m_companyId, m_storeId;
    std::unique_ptr<LoopbackProxy> m_proxy;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<SessionCubit> m_session;
    SessionRepositories m_repository;
};

TEST_F(OnboardingOnStack, ARetryAfterAFailedStoreLinkCompletesTheSameProfile)
{
    // The first link to the store fails after the profile row was written.
    auto failures = std::make_shared<int>(1);
    // The counter is shared with the rule the proxy keeps. The first link request finds 1, lowers
    // it to 0 and gets a 503; the second finds 0 and goes through, as do all other requests.
    m_proxy->setRules([failures](const QString &method, const QString &path) {
        if (method == u"POST"_s && path.startsWith(u"/rest/v1/staff_in_stores"_s) && *failures > 0) {
            --*failures;
            return LoopbackProxy::Rule{.failWithStatus = 503};
        }
        return LoopbackProxy::Rule{};
    });
    OnboardingCubit cubit(m_session, m_repository);
    EXPECT_EQ(cubit.state().companyId, m_companyId);
    EXPECT_EQ(cubit.state().storeId, m_storeId);

    // The profile row is written before its store link is refused. The cubit must then stay on the
    // staff page with an error and without loading, so that the user can try again.
    testing::runTask(cubit.saveStaff(profile()));
    ASSERT_TRUE(cubit.state().error.has_value());
    EXPECT_TRUE(cubit.state().error->startsWith(u"Errore creazione profilo: "_s)) << cubit.state().error->toStdString();
    EXPECT_EQ(cubit.state().step, OnboardingStep::staff);
    EXPECT_FALSE(cubit.state().isLoading);

    testing::runTask(cubit.saveStaff(profile()));
    EXPECT_FALSE(cubit.state().error.has_value()) << cubit.state().error.value_or(QString()).toStdString();
    EXPECT_EQ(cubit.state().step, OnboardingStep::completed);
    ASSERT_TRUE(testing::waitUntil([this] { return m_session->state().status == SessionStatus::authenticated; }));

    const QJsonArray rows = m_admin->select(u"staff_members"_s, u"user_id"_s, m_userId);
    // A single row after two saves proves that the retry picked up the profile already written
    // instead of adding another.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["system_role"].toString(), "admin");
    const QJsonArray links = m_admin->select(u"staff_in_stores"_s, u"staff_member_id"_s, rows[0]["id"].toString());
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0]["store_id"].toString(), m_storeId);
}

// A user who has not founded a company yet: onboarding's first page.
class CompanyStepOnStack : public OnboardingOnStack
{
protected:
    // Replaces the base fixture's SetUp, so no company or store is prepared.
    void SetUp() override { start(OnboardingStep::company); }
};

// The company of an earlier attempt reached the backend but its answer did not reach the program: the
// retry goes on with that company rather than failing on the one-company-per-owner rule.
TEST_F(CompanyStepOnStack, ARetriedCompanyStepReusesTheCompanyAlreadyStored)
{
    // The cubit is built before the company is added, so it has to find out about that company
    // during the save.
    OnboardingCubit cubit(m_session, m_repository);
    const QString earlier = addCompany();
    ASSERT_FALSE(earlier.isEmpty());

    testing::runTask(cubit.saveCompany(u"Ditta"_s));
    EXPECT_FALSE(cubit.state().error.has_value()) << cubit.state().error.value_or(QString()).toStdString();
    EXPECT_EQ(cubit.state().step, OnboardingStep::store);
    EXPECT_EQ(cubit.state().companyId, earlier);
    // Still one company after the save: the earlier one was taken over, not duplicated.
    EXPECT_EQ(m_admin->select(u"companies"_s, u"user_id"_s, m_userId).size(), 1);
}

TEST_F(CompanyStepOnStack, TheFirstCompanyStepStoresOneCompanyOwnedByTheUser)
{
    OnboardingCubit cubit(m_session, m_repository);
    testing::runTask(cubit.saveCompany(u"Ditta Nuova"_s));
    ASSERT_EQ(cubit.state().step, OnboardingStep::store);
    const QJsonArray rows = m_admin->select(u"companies"_s, u"user_id"_s, m_userId);
    ASSERT_EQ(rows.size(), 1);
    // A missing id in the state becomes an empty string, so it fails the comparison instead of
    // throwing.
    EXPECT_EQ(rows[0]["id"].toString(), cubit.state().companyId.value_or(QString()));
    EXPECT_EQ(rows[0]["name"].toString(), u"Ditta Nuova"_s);
}

} // namespace
} // namespace korvan
