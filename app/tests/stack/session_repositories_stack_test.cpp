/*
 * Runs the company, store and staff repositories against the local stack, through a client signed
 * in as a user created for each test. SetUp works in a fixed order, because each step needs the
 * one before: the user, the signed-in client, then the repositories over that client. The tests
 * share m_currentStoreId, which the repositories read through a callback, so a test picks the
 * current store by assigning it before the staff call. One test writes records and reads them
 * back, the other compares the error text with the console lines.
 */
#include "core/data/app_exception.h"
#include "features/onboarding/data/session_repositories.h"

#include "stack_testing.h"

#include <supabase/auth.h>
#include <supabase/client.h>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kPassword = u"korvan-test-1"_s;

// The company, store and staff repositories of the session, signed in as a new company owner.
class SessionRepositoriesOnStack : public testing::StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        // Without a stack no user can be made, so the client stays null and the repositories stay
        // as default-constructed.
        if (noStack())
            return;
        const testing::StackAdmin admin(m_stack);
        const QString email = testing::uniqueEmail(u"repositories"_s);
        m_userId = admin.createUser(email, kPassword);
        m_client = testing::signedInClient(m_stack, email, kPassword);
        // The lambda reads the member when it is called, so a store assigned later in a test is
        // the one the repositories see.
        m_repositories = SessionRepositories::over(m_client, [this] { return m_currentStoreId; });
    }

    // The text the user reads, and the console lines written meanwhile.
    template<typename T>
    std::pair<QString, QString> failureOf(QCoro::Task<T> task)
    {
        ::testing::internal::CaptureStderr();
        QString message;
        try {
            (void)testing::runTask(std::move(task));
        } catch (const std::exception &error) {
            // The exception is caught here so that the capture is closed on both paths. A task
            // that succeeds leaves the message empty.
            message = errorText(error);
        }
        return {message, QString::fromStdString(::testing::internal::GetCapturedStderr())};
    }

    QString m_userId;
    std::shared_ptr<supabase::Client> m_client;
    SessionRepositories m_repositories;
    std::optional<QString> m_currentStoreId;
};

TEST_F(SessionRepositoriesOnStack, OnboardingRecordsAreStoredAndFoundAgain)
{
    // A user without a company is an empty optional, not an error.
    EXPECT_EQ(testing::runTask(m_repositories.companies->getCompanyByOwnerId(m_userId)), std::nullopt);
    CompanyModel company;
    company.userId = m_userId;
    company.name = u"Ditta Nuova"_s;
    const CompanyModel storedCompany = testing::runTask(m_repositories.companies->createCompany(company));
    EXPECT_EQ(testing::runTask(m_repositories.companies->getCompanyByOwnerId(m_userId)), storedCompany);
    EXPECT_EQ(testing::runTask(m_repositories.companies->getCompanyById(storedCompany.id.value())), storedCompany);

    StoreModel store;
    store.companyId = storedCompany.id.value();
    store.name = u"Centro"_s;
    store.address = u"Via Po 1"_s;
    const StoreModel storedStore = testing::runTask(m_repositories.stores->createStore(store));
    EXPECT_EQ(testing::runTask(m_repositories.stores->getStoresByCompanyId(store.companyId)),
              std::vector<StoreModel>{storedStore});

    StaffMemberModel member;
    member.companyId = store.companyId;
    member.userId = m_userId;
    member.name = u"Titolare"_s;
    member.systemRole = SystemRole::admin;
    // The member names no store itself. The link expected in assignedStoreIds comes from this
    // value, so it has to be set before the profile is created.
    m_currentStoreId = storedStore.id;
    const StaffMemberModel storedMember = testing::runTask(m_repositories.staff->createStaffMember(member));
    const auto found = testing::runTask(m_repositories.staff->getStaffMemberByUserId(m_userId));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, storedMember.id);
    EXPECT_EQ(found->assignedStoreIds, QStringList{storedStore.id.value()});
}

TEST_F(SessionRepositoriesOnStack, FailuresCarryTheBackendTextOnceUnderTheirSentence)
{
    const auto [readText, readLog] = failureOf(m_repositories.stores->getStoresByCompanyId(u"non-un-id"_s));
    EXPECT_FALSE(readText.isEmpty());
    EXPECT_TRUE(readLog.contains(u"Errore recupero negozi: "_s)) << readLog.toStdString();

    CompanyModel company;
    company.userId = m_userId;
    company.name = u"Ditta"_s;
    StaffMemberModel member;
    member.companyId = testing::runTask(m_repositories.companies->createCompany(company)).id.value();
    member.userId = m_userId;
    member.name = u"Senza negozio"_s;
    // m_currentStoreId is still empty in this test, and that alone makes the creation fail, since
    // the company exists.
    const auto [staffText, staffLog] = failureOf(m_repositories.staff->createStaffMember(member));
    EXPECT_EQ(staffText, u"Exception: Nessun negozio corrente a cui collegare il profilo staff"_s);
    EXPECT_TRUE(staffLog.contains(u"Creazione profilo staff fallita: Nessun negozio corrente"_s))
        << staffLog.toStdString();
}

} // namespace
} // namespace korvan
