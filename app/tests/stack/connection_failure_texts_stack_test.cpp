// What a user reads when the server cannot be reached, does not answer in time or fails in itself:
// an Italian sentence after the message's own prefix, never an address, a port or the driver's words.
#include "core/blocs/session/session_cubit.h"
#include "core/data/app_exception.h"
#include "core/data/preferences_store.h"
#include "features/auth/blocs/auth_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/store/data/store_repository.h"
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
using namespace std::chrono_literals;
using testing::LoopbackProxy;

// SetUp creates the user with this password and signs in with it, and the signIn operation sends
// it again, so the credentials stay correct and only the played failure can make a sign-in fail.
const QString kPassword = u"korvan-test-1"_s;

// The numeric values index the failures array in caseName, so a new or moved entry needs the same
// change there.
enum class Failure {
    unreachable,
    timeOut,
    serverFault,
};

// The order is tied to the operations array in caseName in the same way: signIn is 2 and has to
// meet "SignIn" at index 2.
enum class Operation {
    saveProfile,  // onboarding's last page
    askResetLink, // "Password dimenticata"
    signIn,
    readStores,    // the stores register
    syncProviders, // a store's providers saved
    readStaff,     // the staff register
    saveStore,     // the store form
};

// The expected field holds the whole text, prefix and sentence together, because the test compares
// it for equality.
struct Case
{
    Operation operation;
    Failure failure;
    QString expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the expected sentence for
// a failed case instead of the struct's raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.expected.toStdString();
}

// An owner at onboarding's last page, signed in through a relay that plays the failure, with a client
// that waits less than the relay holds a request back.
class ConnectionFailureTexts : public ::testing::TestWithParam<Case>
{
protected:
    // The rows are seeded straight on the stack before the relay exists; only the client under
    // test goes through the relay. The relay has no rules yet, so the sign-in and the session's
    // first loads pass normally and the failure starts later, in play().
    void SetUp() override
    {
        KORVAN_USE_STACK(stack);
        m_facts = stack;
        testing::StackAdmin admin(*m_facts);
        m_email = testing::uniqueEmail(u"failure"_s);
        const QString userId = admin.createUser(m_email, kPassword);
        m_companyId = admin.insert(u"companies"_s, {{"user_id", userId}, {"name", "Ditta"}}).value("id").toString();
        const QJsonObject store =
            admin.insert(u"stores"_s, {{"company_id", m_companyId}, {"name", "Roma"}, {"address", "Via Roma 1"}});
        m_storeId = store.value("id").toString();
        ASSERT_FALSE(m_storeId.isEmpty());

        m_proxy = std::make_unique<LoopbackProxy>(m_facts->baseUrl());
        supabase::ClientOptions options;
        // This has to stay well under the 2 s delay in play(): the client gives up after 400 ms,
        // about 1.6 s before the relay would let the request through. It also has to leave room
        // for real answers.
        options.requestTimeout = 400ms;
        m_client = testing::signedInClient(*m_facts, m_email, kPassword, m_proxy->url(), options);
        // The lambda looks at m_session when it is called, not when it is made, because the
        // session is built just below from this same repository.
        m_repository = SessionRepositories::over(m_client, [this]() -> std::optional<QString> {
            return m_session->state().currentStore ? m_session->state().currentStore->id : std::nullopt;
        });
        m_session = std::make_shared<SessionCubit>(
            m_client, m_repository.loads(), std::make_shared<PreferencesStore>(m_dir.filePath(u"preferences.json"_s)));
        // The session loads asynchronously. Waiting here keeps those loads from still running when
        // the failure begins. The company and store exist but no staff row was added, so
        // onboarding stands at its staff step.
        ASSERT_TRUE(testing::waitUntil([this] { return m_session->state().status != SessionStatus::initial; }));
        ASSERT_EQ(m_session->state().onboardingStep, OnboardingStep::staff);
    }

    // Call this once SetUp is done. After unreachable the relay is destroyed and m_proxy is null,
    // so whatever is needed from it must be read beforehand.
    void play(Failure failure)
    {
        switch (failure) {
        case Failure::unreachable:
            m_proxy.reset(); // nobody listens at the address any more
            return;
        case Failure::timeOut:
            // The rule ignores both of its arguments, so whichever request the operation sends is
            // held back.
            m_proxy->setRules([](const QString &, const QString &) { return LoopbackProxy::Rule{.delay = 2s}; });
            return;
        case Failure::serverFault:
            m_proxy->setRules(
                [](const QString &, const QString &) { return LoopbackProxy::Rule{.failWithStatus = 500}; });
            return;
        }
    }

    // Gives the text left for the user by one operation. The cubits catch the failure themselves
    // and keep it in their state, while the repositories throw, so their calls go through
    // failureOf.
    std::optional<QString> run(Operation operation)
    {
        switch (operation) {
        case Operation::saveProfile: {
            OnboardingCubit cubit(m_session, m_repository);
            StaffMemberModel member;
            member.name = u"Mario Rossi"_s;
            testing::runTask(cubit.saveStaff(member));
            return cubit.state().error;
        }
        case Operation::askResetLink: {
            AuthCubit cubit(m_client, std::make_shared<StaffRepository>(m_client), {});
            testing::runTask(cubit.requestPasswordReset(m_email));
            return cubit.state().errorMessage;
        }
        case Operation::signIn: {
            AuthCubit cubit(m_client, std::make_shared<StaffRepository>(m_client), {});
            // The result is checked as well as the text: a failed sign-in must also report false
            // to its caller.
            EXPECT_FALSE(testing::runTask(cubit.submitAuth(m_email, kPassword)));
            return cubit.state().errorMessage;
        }
        case Operation::readStores:
            return failureOf([this] {
                (void)testing::runTask(
                    StoreRepository(m_client, [this] { return std::optional(m_companyId); }).fetchAllCompanyStores());
            });
        case Operation::syncProviders:
            return failureOf(
                [this] { testing::runTask(StoreRepository(m_client).syncStoreProviders(m_storeId, QStringList{})); });
        case Operation::saveStore:
            return failureOf([this] {
                StoreModel store;
                // The id is that of the store seeded in SetUp, so the form saves a store that
                // already exists.
                store.id = m_storeId;
                store.name = u"Roma"_s;
                (void)testing::runTask(
                    StoreRepository(m_client, [this] { return std::optional(m_companyId); }).saveStore(store));
            });
        case Operation::readStaff:
            return failureOf([this] {
                (void)testing::runTask(StaffRepository(m_client).getStaffMembers(m_companyId, std::nullopt));
            });
        }
        return std::nullopt;
    }

    // The text a holder shows for the repository's failure, none when it did not fail.
    static std::optional<QString> failureOf(const std::function<void()> &call)
    {
        // Only exceptions derived from std::exception become text; anything else leaves the
        // function and fails the test in GoogleTest.
        try {
            call();
        } catch (const std::exception &error) {
            return errorText(error);
        }
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so the directory outlives the session, whose
    // preferences file lies in it.
    QTemporaryDir m_dir;
    std::optional<testing::StackFacts> m_facts;
    QString m_email;
    QString m_companyId;
    QString m_storeId;
    std::unique_ptr<LoopbackProxy> m_proxy;
    std::shared_ptr<supabase::Client> m_client;
    SessionRepositories m_repository;
    std::shared_ptr<SessionCubit> m_session;
};

TEST_P(ConnectionFailureTexts, AreItalianSentencesAfterTheirPrefix)
{
    const Case &c = GetParam();
    // Address and port are taken before play(), since unreachable destroys the relay that knows
    // them.
    const QString address = m_proxy->url().toString();
    const QString port = QString::number(m_proxy->url().port());
    play(c.failure);
    const std::optional<QString> shown = run(c.operation);
    // An operation that did not fail yields no text; stopping here keeps the dereference below
    // valid.
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, c.expected);
    // Equality alone would accept a technical detail that had slipped into the shared sentences,
    // because the expected text is built from the same constants. This loop looks for such details
    // separately.
    for (const QString &technical : {address, port, u"http"_s, u"127.0.0.1"_s})
        EXPECT_FALSE(shown->contains(technical)) << shown->toStdString();
}

// Each prefix is everything shown before the shared sentence, including "Exception: " where the
// text carries it.
const QString kProfile = u"Errore creazione profilo: Exception: "_s;
const QString kLink = u"Errore nell'invio del link: "_s;
const QString kSignIn = u"Errore imprevisto: "_s;
const QString kStores = u"Exception: Errore nel recupero dei negozi: "_s;
const QString kSync = u"Exception: Errore durante la sincronizzazione provider: "_s;
const QString kStaff = u"Exception: Errore nel recupero della lista di staff: "_s;
const QString kStoreSave = u"Exception: Errore imprevisto durante il salvataggio del negozio: "_s;

// The three cubit operations meet all three failures; the repository calls meet a server fault,
// and some an unreachable server too. The table must stay below the prefixes, since objects at
// namespace scope in one file are initialised in the order they are defined.
const std::vector<Case> kCases{
    {Operation::saveProfile, Failure::unreachable, kProfile + kServerUnreachableText},
    {Operation::saveProfile, Failure::timeOut, kProfile + kServerTimeoutText},
    {Operation::saveProfile, Failure::serverFault, kProfile + kServerFaultText},
    {Operation::askResetLink, Failure::unreachable, kLink + kServerUnreachableText},
    {Operation::askResetLink, Failure::timeOut, kLink + kServerTimeoutText},
    {Operation::askResetLink, Failure::serverFault, kLink + kServerFaultText},
    {Operation::signIn, Failure::unreachable, kSignIn + kServerUnreachableText},
    {Operation::signIn, Failure::timeOut, kSignIn + kServerTimeoutText},
    {Operation::signIn, Failure::serverFault, kSignIn + kServerFaultText},
    {Operation::readStores, Failure::serverFault, kStores + kServerFaultText},
    {Operation::readStores, Failure::unreachable, kStores + kServerUnreachableText},
    {Operation::syncProviders, Failure::serverFault, kSync + kServerFaultText},
    {Operation::readStaff, Failure::serverFault, kStaff + kServerFaultText},
    {Operation::saveStore, Failure::serverFault, kStoreSave + kServerFaultText},
    {Operation::saveStore, Failure::unreachable, kStoreSave + kServerUnreachableText},
};

// Joins the two enum names, so signIn (2) with timeOut (1) becomes "SignInTimeOut". GoogleTest
// wants unique names, so a pair of operation and failure may appear only once in kCases.
std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    const char *operations[] = {"Profile", "ResetLink", "SignIn", "Stores", "ProviderSync", "Staff", "StoreSave"};
    const char *failures[] = {"Unreachable", "TimeOut", "ServerFault"};
    return std::string(operations[int(info.param.operation)]) + failures[int(info.param.failure)];
}

INSTANTIATE_TEST_SUITE_P(Failures, ConnectionFailureTexts, ::testing::ValuesIn(kCases), caseName);

} // namespace
} // namespace korvan
