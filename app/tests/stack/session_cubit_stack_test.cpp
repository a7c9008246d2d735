/*
 * Drives SessionCubit from its creation to a settled state and checks the status, onboarding step,
 * store and message it ends with. Rows are seeded by the admin straight at the backend, while the
 * session's client goes through the relay, so the delays and error codes set there affect the
 * session alone. A test seeds its rows and sets its relay rules first, then calls startSession,
 * because the load begins as soon as the cubit exists, and usually waits in settle. The fixture
 * also records the emitted states and the point in the request log where the load began.
 */
#include "core/blocs/session/session_cubit.h"
#include "core/data/app_exception.h"
#include "core/data/preferences_store.h"
#include "core/di/service_locator.h"
#include "core/root/korvan_app.h"
#include "core/root/root_providers.h"
#include "core/screens/startup_screens.h"
#include "core/theme/theme_bloc.h"
#include "features/onboarding/data/session_repositories.h"

#include "loopback_proxy.h"
#include "program_services.h"
#include "stack_testing.h"

#include <supabase/client.h>

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackProxy;

// Shared by makeAccount, which creates the user with it, and startSession, which signs in with it.
const QString kPassword = QStringLiteral("korvan-test-1");
const QString kUnexpected = QStringLiteral("Si è verificato un errore di connessione imprevisto.");

// The backend as the session sees it: the real stack behind a relay that counts what passes.
class SessionOnStack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The macro's variable is local to SetUp, so the facts are kept in a member for the test
        // bodies.
        KORVAN_USE_STACK(stack);
        m_facts = stack;
        m_admin = std::make_unique<testing::StackAdmin>(*m_facts);
        m_proxy = std::make_unique<LoopbackProxy>(m_facts->baseUrl());
        m_preferences = std::make_shared<PreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    }

    // A signed-up account that owns a company, or none.
    struct Account
    {
        QString email;
        QString userId;
        QString companyId;
    };

    // Without a company, companyId stays empty, so addStore and addStaff need an account made with
    // one.
    Account makeAccount(bool withCompany)
    {
        Account account{testing::uniqueEmail(QStringLiteral("session")), {}, {}};
        account.userId = m_admin->createUser(account.email, kPassword);
        if (withCompany)
            account.companyId = m_admin
                                    ->insert(QStringLiteral("companies"),
                                             {{"user_id", account.userId}, {"name", "Ditta " + account.email}})
                                    .value("id")
                                    .toString();
        return account;
    }

    // Returns the id of the new row. An inactive store lets a test check that the load passes it
    // over.
    QString addStore(const Account &account, const QString &name, bool active = true)
    {
        return m_admin
            ->insert(
                QStringLiteral("stores"),
                {{"company_id", account.companyId}, {"name", name}, {"address", "Via Roma 1"}, {"is_active", active}})
            .value("id")
            .toString();
    }

    // With hasJoined false the load still has to mark the member as joined, which costs one more
    // request.
    QString addStaff(const Account &account, bool hasJoined)
    {
        return m_admin
            ->insert(QStringLiteral("staff_members"), {{"company_id", account.companyId},
                                                       {"user_id", account.userId},
                                                       {"name", "Operatore"},
                                                       {"has_joined", hasJoined}})
            .value("id")
            .toString();
    }

    // Signs in through the relay, then creates the holder, which starts its load at once.
    void startSession(const std::optional<Account> &account)
    {
        // The client is given the relay's address, so the sign-in passes through it too and lands
        // in the same log.
        m_client = std::make_shared<supabase::Client>(m_proxy->url(), QString::fromUtf8(m_facts->publishableKey));
        testing::runTask(m_client->initialize());
        if (account)
            (void)testing::runTask(m_client->auth().signInWithPassword(account->email, kPassword));
        // Read after the sign-in and before the cubit exists: later it might already include the
        // load's first request, earlier it would include the sign-in.
        const int beforeLoad = m_proxy->requestCount();
        auto repository = SessionRepositories::over(m_client, [] { return std::optional<QString>(); });
        m_session = std::make_shared<SessionCubit>(m_client, repository.loads(), m_preferences);
        m_loadStart = beforeLoad;
        // Connected after the constructor, so the starting state is not recorded. With the cubit
        // as context object, the connection ends when the cubit does.
        QObject::connect(m_session.get(), &StateHolder::changed, m_session.get(),
                         [this] { m_states.push_back(m_session->state()); });
    }

    // Waits for the first status other than initial. If none comes in time the failure is recorded
    // and the state is returned all the same, so the test goes on to its own checks.
    const SessionState &settle()
    {
        EXPECT_TRUE(testing::waitUntil([this] { return m_session->state().status != SessionStatus::initial; }));
        return m_session->state();
    }

    // The log keeps growing, so a second load in the same test shows up here as well.
    [[nodiscard]] QStringList loadRequests() const { return m_proxy->requests().mid(m_loadStart); }

    // Members are destroyed in reverse order, so the session and its client go before the relay
    // and the folder with the preferences file.
    QTemporaryDir m_dir;
    std::optional<testing::StackFacts> m_facts;
    std::unique_ptr<testing::StackAdmin> m_admin;
    std::unique_ptr<LoopbackProxy> m_proxy;
    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<SessionCubit> m_session;
    // One entry for each change signalled since startSession; the operations test uses the size to
    // tell whether a call emitted anything.
    std::vector<SessionState> m_states;
    // Index in the relay's log of the first request made after the sign-in.
    int m_loadStart = 0;
};

TEST_F(SessionOnStack, WithoutAUserTheSessionIsUnauthenticatedWithoutABackendCall)
{
    startSession(std::nullopt);
    EXPECT_EQ(settle(), SessionState::signedOut());
    // A session decided after asking the backend could look just the same, so the empty log is
    // what shows that no call was needed.
    EXPECT_TRUE(loadRequests().isEmpty()) << loadRequests().join('\n').toStdString();
}

TEST_F(SessionOnStack, AUserWhoIsNeitherStaffNorOwnerGoesToTheCompanyStep)
{
    startSession(makeAccount(false));
    const SessionState &state = settle();
    // The reads succeeded and found nothing, which is a real conclusion. A read that fails must
    // end in an error instead, as a later test checks.
    EXPECT_EQ(state.status, SessionStatus::onboardingRequired);
    EXPECT_EQ(state.onboardingStep, OnboardingStep::company);
    EXPECT_FALSE(state.company.has_value());
    EXPECT_TRUE(state.user.has_value());
}

TEST_F(SessionOnStack, AnOwnerWithoutStoresGoesToTheStoreStep)
{
    const Account owner = makeAccount(true);
    startSession(owner);
    const SessionState &state = settle();
    EXPECT_EQ(state.status, SessionStatus::onboardingRequired);
    EXPECT_EQ(state.onboardingStep, OnboardingStep::store);
    // Stops before the next line would dereference a missing company.
    ASSERT_TRUE(state.company.has_value());
    EXPECT_EQ(state.company->id, owner.companyId);
}

TEST_F(SessionOnStack, AnOwnerWithStoresButNoStaffKeepsTheFirstStoreForTheStaffStep)
{
    const Account owner = makeAccount(true);
    addStore(owner, QStringLiteral("Alfa"));
    // Added second, so choosing the oldest row would give Alfa and fail the check on the id below.
    const QString zeta = addStore(owner, QStringLiteral("Zeta"));
    startSession(owner);
    const SessionState &state = settle();
    EXPECT_EQ(state.status, SessionStatus::onboardingRequired);
    EXPECT_EQ(state.onboardingStep, OnboardingStep::staff);
    ASSERT_TRUE(state.currentStore.has_value());
    EXPECT_EQ(state.currentStore->id, zeta); // names descending: Zeta before Alfa
    EXPECT_FALSE(state.currentStaffMember.has_value());
}

TEST_F(SessionOnStack, AStaffMemberIsMarkedAsJoinedOnceOnly)
{
    const Account owner = makeAccount(true);
    addStore(owner, QStringLiteral("Roma"));
    const QString staffId = addStaff(owner, false);
    startSession(owner);
    const SessionState &state = settle();
    ASSERT_EQ(state.status, SessionStatus::authenticated);
    EXPECT_TRUE(state.currentStaffMember->hasJoined);
    // The flag in the state could be set locally, so the stored row is read through the admin as
    // well.
    EXPECT_TRUE(m_admin->select(QStringLiteral("staff_members"), QStringLiteral("id"), staffId)
                    .first()
                    .toObject()
                    .value("has_joined")
                    .toBool());

    // The second load finds the member already marked and must not write again.
    testing::runTask(m_session->initializeSession());
    EXPECT_EQ(m_session->state().status, SessionStatus::authenticated);
    // Covers both loads, because m_loadStart still points at the first one.
    EXPECT_EQ(loadRequests().filter(QStringLiteral("PATCH /rest/v1/staff_members")).size(), 1);
}

TEST_F(SessionOnStack, WithoutARememberedStoreTheNameSortingLastIsChosenAndRemembered)
{
    const Account owner = makeAccount(true);
    const QString roma = addStore(owner, QStringLiteral("Roma"));
    // Here the expected store is the one added first, the reverse of the Alfa and Zeta case, so
    // between them the two tests rule out a choice by the age of the row.
    addStore(owner, QStringLiteral("Milano"));
    addStaff(owner, true);
    startSession(owner);
    const SessionState &state = settle();
    ASSERT_EQ(state.status, SessionStatus::authenticated);
    EXPECT_EQ(state.currentStore->name, "Roma");
    // The choice is written back although nobody selected a store, so the next start finds it.
    EXPECT_EQ(m_preferences->getString(SessionCubit::kLastSelectedStoreKey), roma);
    EXPECT_EQ(state.onboardingStep, OnboardingStep::none);
    EXPECT_FALSE(state.isSingleUserMode);
}

TEST_F(SessionOnStack, ASignOutDuringTheLoadIsNotUndoneByTheLoad)
{
    const Account owner = makeAccount(true);
    addStore(owner, QStringLiteral("Roma"));
    // Every table request waits at the relay, so the sign-out lands while the load's first request is out.
    m_proxy->setRules([](const QString &, const QString &path) {
        // The first value holds the request back, the second replaces the answer's status; 0 lets
        // the backend's own answer through.
        return LoopbackProxy::Rule{path.startsWith("/rest/v1/") ? 300ms : 0ms, 0};
    });
    startSession(owner);
    // There is no settle before this, because the sign-out has to arrive while the load is still
    // waiting for its first answer.
    testing::runTask(m_session->signOut());
    ASSERT_EQ(m_session->state(), SessionState::signedOut());

    // Sent after the load's request and held as long, its answer (a refusal: nobody is signed in) comes after
    // the load has had its own.
    EXPECT_ANY_THROW((void)testing::runTask(m_client->from(QStringLiteral("stores")).select().execute()));
    // The same state as before the wait, now that the load's answer has arrived and could have
    // overwritten it.
    EXPECT_EQ(m_session->state(), SessionState::signedOut());
    // The companies read follows the staff read in a normal load, so its absence shows that the
    // load stopped after its first answer.
    EXPECT_TRUE(loadRequests().filter(QStringLiteral("/rest/v1/companies")).isEmpty())
        << loadRequests().join('\n').toStdString();
}

TEST_F(SessionOnStack, OperationsOnAnAuthenticatedSessionAndSignOut)
{
    const Account owner = makeAccount(true);
    addStore(owner, QStringLiteral("Roma"));
    const QString milano = addStore(owner, QStringLiteral("Milano"));
    addStaff(owner, true);
    startSession(owner);
    ASSERT_EQ(settle().status, SessionStatus::authenticated);
    const StoreModel roma = *m_session->state().currentStore;
    // Tells whether a state arrived since the previous call, then moves the mark. If the size goes
    // from 1 to 2 the call returns true, and a second call compares 2 with 2 and returns false.
    auto emitted = [this, before = m_states.size()]() mutable {
        const std::size_t now = m_states.size();
        return std::exchange(before, now) != now;
    };

    // A store without an id has not been saved, so it cannot become the current one and nothing is
    // emitted.
    StoreModel unsaved = roma;
    unsaved.id.reset();
    m_session->changeStore(unsaved);
    EXPECT_FALSE(emitted());

    // Carries Milano's id while Roma is current, so the local update does not concern the current
    // store and is dropped.
    StoreModel other = copyWith(roma, &StoreModel::name, QStringLiteral("Altrove"));
    other.id = milano;
    m_session->updateCurrentStoreLocally(other);
    EXPECT_FALSE(emitted());
    // The mode is already off, and setting the same value again emits nothing.
    m_session->setIsSingleUserMode(false);
    EXPECT_FALSE(emitted());

    // Same id as the current store, so this update is taken over.
    m_session->updateCurrentStoreLocally(copyWith(roma, &StoreModel::name, QStringLiteral("Roma Centro")));
    EXPECT_TRUE(emitted());
    EXPECT_EQ(m_session->state().currentStore->name, "Roma Centro");

    // The model refused as a local update is accepted here, since this call is meant to switch
    // stores, and the new choice is remembered.
    m_session->changeStore(other);
    EXPECT_TRUE(emitted());
    EXPECT_EQ(m_session->state().currentStore->id, milano);
    EXPECT_EQ(m_preferences->getString(SessionCubit::kLastSelectedStoreKey), milano);

    testing::runTask(m_session->signOut());
    EXPECT_TRUE(testing::waitUntil([this] { return m_session->state() == SessionState::signedOut(); }));
}

TEST_F(SessionOnStack, ARememberedStoreThatWasDeactivatedIsReplacedByTheFirst)
{
    const Account owner = makeAccount(true);
    const QString roma = addStore(owner, QStringLiteral("Roma"));
    // Torino sorts after Roma, so with names descending it would come first if inactive stores
    // were considered. Ending on Roma shows that it was left out.
    const QString closed = addStore(owner, QStringLiteral("Torino"), false);
    addStaff(owner, true);
    // Both preferences must be in place before startSession, because the load that starts there
    // reads them.
    m_preferences->setString(SessionCubit::kLastSelectedStoreKey, closed);
    m_preferences->setBool(SessionCubit::kSingleUserModeKey, true);
    startSession(owner);
    const SessionState &state = settle();
    ASSERT_EQ(state.status, SessionStatus::authenticated);
    EXPECT_EQ(state.currentStore->id, roma);
    // The stale id is overwritten, so the next start does not meet the closed store again.
    EXPECT_EQ(m_preferences->getString(SessionCubit::kLastSelectedStoreKey), roma);
    EXPECT_TRUE(state.isSingleUserMode);
}

// The backend keeps one staff row per account; a staff read that still finds more than one row (the
// backend answers 406 to a single-row read) fails the load like any failed read.
TEST_F(SessionOnStack, TwoStaffRowsForOneUserAreRefusedAndAnAmbiguousStaffReadFailsTheLoad)
{
    const Account owner = makeAccount(true);
    addStore(owner, QStringLiteral("Roma"));
    addStaff(owner, true);
    EXPECT_ANY_THROW(addStaff(owner, true));
    // The second row was refused, so the backend itself would find just one. The relay has to
    // supply the 406 to stage the ambiguous read.
    m_proxy->setRules([](const QString &method, const QString &path) {
        return LoopbackProxy::Rule{0ms, method == "GET" && path.startsWith("/rest/v1/staff_members") ? 406 : 0};
    });
    startSession(owner);
    const SessionState &state = settle();
    EXPECT_EQ(state.status, SessionStatus::error);
    EXPECT_EQ(state.errorMessage, kUnexpected);
}

// A read that fails during the load is an error with its retry, never a conclusion: a staff member
// whose company cannot be read right now must not be sent to found a new one, and a fault of the
// server while the saved session is checked (after the staff read failed) is not a refusal, so the session
// stays for the retry.
TEST_F(SessionOnStack, AFailedReadDuringTheLoadIsAnErrorThatTheRetryClears)
{
    // One kind of outage: the paths whose reads fail, the status they fail with and the message
    // the user is to see.
    struct Case
    {
        QStringList failingPaths;
        int status;
        QString message;
    };
    // In the first case the staff read works and the company read fails. In the second the staff
    // read fails, the load turns to the authentication service, and that fails too, which gives a
    // different message.
    const std::vector<Case> cases{
        {{QStringLiteral("/rest/v1/companies")}, 503, kUnexpected},
        {{QStringLiteral("/rest/v1/staff_members"), QStringLiteral("/auth/v1/user")}, 500, kServerFaultText},
    };
    for (const Case &c : cases) {
        const std::string name = c.failingPaths.join(u' ').toStdString();
        // A new account for each pass, so rows and state from the previous case play no part.
        const Account owner = makeAccount(true);
        addStore(owner, QStringLiteral("Roma"));
        addStaff(owner, true);
        // The case is captured by copy, so the rule keeps its own paths for as long as the relay
        // holds it.
        m_proxy->setRules([c](const QString &method, const QString &path) {
            const bool fails = std::ranges::any_of(
                c.failingPaths, [&path](const QString &failing) { return path.startsWith(failing); });
            // Only reads on the listed paths fail, so the sign-in inside startSession still gets
            // through although the rule is already set.
            return LoopbackProxy::Rule{0ms, method == "GET" && fails ? c.status : 0};
        });
        startSession(owner);
        const SessionState &state = settle();
        EXPECT_EQ(state.status, SessionStatus::error) << name;
        EXPECT_EQ(state.errorMessage, c.message) << name;
        // The retry below reuses this saved session, so it could not succeed if the failure had
        // signed the user out.
        EXPECT_TRUE(m_client->auth().currentSession().has_value()) << name;

        // Clears the rules, so the retry meets a healthy backend. The task is awaited to its end,
        // and the state can be checked without settle.
        m_proxy->setRules({});
        testing::runTask(m_session->initializeSession());
        EXPECT_EQ(m_session->state().status, SessionStatus::authenticated) << name;
    }
}

// A staff member's saved session loads in three reads, staff, company and stores, each once: the
// authentication service is asked about the session only when the staff read could not vouch for it.
TEST_F(SessionOnStack, AStaffMembersSessionLoadsInThreeRequests)
{
    const Account owner = makeAccount(true);
    addStore(owner, QStringLiteral("Roma"));
    // Already joined, because otherwise the load would also send a PATCH and the count of three
    // would not hold.
    addStaff(owner, true);
    startSession(owner);
    ASSERT_EQ(settle().status, SessionStatus::authenticated);
    const QStringList requests = loadRequests();
    // Asserted rather than expected, since the lines below index into the list.
    ASSERT_EQ(requests.size(), 3) << requests.join('\n').toStdString();
    EXPECT_TRUE(requests[0].startsWith(QStringLiteral("GET /rest/v1/staff_members?"))) << requests[0].toStdString();
    EXPECT_TRUE(requests[1].startsWith(QStringLiteral("GET /rest/v1/companies?"))) << requests[1].toStdString();
    EXPECT_TRUE(requests[2].startsWith(QStringLiteral("GET /rest/v1/stores?"))) << requests[2].toStdString();
}

TEST_F(SessionOnStack, ALateAnswerShowsTheTimeOutFirstAndTheApplicationAfter)
{
    const Account owner = makeAccount(true);
    addStore(owner, QStringLiteral("Roma"));
    addStaff(owner, true);
    // The 12 s have to outlast the time the load allows itself, so that the error screen comes
    // first, and still end within the waits of 15 s below.
    m_proxy->setRules([](const QString &, const QString &path) {
        return LoopbackProxy::Rule{path.startsWith("/rest/v1/stores") ? 12s : 0ms, 0};
    });
    startSession(owner);
    auto providers = std::make_shared<RootProviders>();
    const std::shared_ptr<SessionCubit> session = m_session;
    // Hands the application the cubit that is already loading, so its screens follow the session
    // this test controls.
    providers->provide<SessionCubit>([session] { return session; });
    const std::shared_ptr<PreferencesStore> preferences = m_preferences;
    providers->provide<ThemeBloc>([preferences] { return std::make_shared<ThemeBloc>(preferences); });
    testing::registerProgramServices(m_client);
    // Resets the shared locator even when an ASSERT leaves the test early. It is declared before
    // the application, so the application is destroyed first and the services it uses are dropped
    // after it.
    const auto forget = qScopeGuard([] { sl().reset(); });
    KorvanApp app(providers);

    // The stores answer is still held back, so the first screen must be the loading one.
    EXPECT_TRUE(qobject_cast<LoadingScreen *>(app.currentScreen()));
    ASSERT_TRUE(testing::waitUntil([&app] { return qobject_cast<SessionErrorScreen *>(app.currentScreen()); }, 15s));
    EXPECT_EQ(qobject_cast<SessionErrorScreen *>(app.currentScreen())->message(),
              "Il server di KORVAN non risponde. Controlla la connessione.");
    // The application is the router's content, whose home page names the session's store.
    const auto storeChip = [&app] {
        // Looked up anew on each call, because the current screen is replaced while the test waits
        // and a kept pointer would go stale.
        return app.currentScreen()->findChild<QToolButton *>(QStringLiteral("homeStoreChip"));
    };
    // The test does not trigger a retry itself; it just waits until the error screen is gone and
    // the home page with its chip is there.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return !qobject_cast<SessionErrorScreen *>(app.currentScreen()) && storeChip(); }, 15s));
    EXPECT_EQ(m_session->state().status, SessionStatus::authenticated);
    // The chip can exist before it shows the store's name, so the text is waited for as well.
    ASSERT_TRUE(testing::waitUntil([&] { return storeChip()->text().contains("Roma"); }));
}

} // namespace
} // namespace korvan
