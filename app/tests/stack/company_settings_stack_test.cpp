#include "core/data/app_exception.h"
#include "core/time/manual_clock.h"
#include "features/company/data/company_repository.h"
#include "features/company/data/document_sequence_repository.h"

#include "stack_testing.h"

#include <supabase/client.h>
#include <supabase/query_builder.h>
#include <supabase/storage.h>

#include <gtest/gtest.h>

#include <QDate>
#include <QSet>

#include <algorithm>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kTicket = u"ticket"_s;
const QString kShipping = u"tickets_shipping"_s;

QString year()
{
    return QString::number(QDate::currentDate().year());
}

// A company's numbering and its record through the repositories, signed in as the company's people.
class CompanySettingsOnStack : public testing::StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        m_admin = std::make_unique<testing::StackAdmin>(m_stack);
        m_mine = m_admin->createTenant(u"numbering"_s);
        m_theirs = m_admin->createTenant(u"numbering-other"_s);
    }

    [[nodiscard]] std::shared_ptr<supabase::Client> clientOf(const testing::TestUser &user) const
    {
        return testing::signedInClient(m_stack, user.email, user.password);
    }

    [[nodiscard]] std::shared_ptr<supabase::Client> clientOf(const testing::TestTenant &tenant) const
    {
        return clientOf(tenant.user);
    }

    [[nodiscard]] static DocumentSequenceRepository sequencesOf(std::shared_ptr<supabase::Client> client,
                                                                const QString &companyId)
    {
        return DocumentSequenceRepository(std::move(client), [companyId] { return std::optional(companyId); });
    }

    // A signed-in colleague of the tenant's company with the plain role.
    [[nodiscard]] testing::TestUser plainMemberOf(const testing::TestTenant &tenant) const
    {
        testing::TestUser user = m_admin->createSignedInUser(u"clerk"_s);
        (void)m_admin->insert(u"staff_members"_s, {{"company_id", tenant.companyId},
                                                   {"user_id", user.id},
                                                   {"name", "Commesso"},
                                                   {"email", user.email},
                                                   {"system_role", "user"},
                                                   {"has_joined", true}});
        return user;
    }

    std::unique_ptr<testing::StackAdmin> m_admin;
    testing::TestTenant m_mine;
    testing::TestTenant m_theirs;
};

// Asks the caller for the next ticket number, and lists it or its failure.
QCoro::Task<> askForNumber(QStringList &issued, QStringList &failures, DocumentSequenceRepository &caller)
{
    try {
        issued.append(co_await caller.getNextDocumentNumber(kTicket));
    } catch (const std::exception &error) {
        failures.append(errorText(error));
    }
}

TEST_F(CompanySettingsOnStack, FiftyConcurrentRequestsGetFiftyConsecutiveNumbers)
{
    // Several clients, so the requests reach the database side by side and not queued on one connection set.
    std::vector<DocumentSequenceRepository> callers;
    for (int i = 0; i < 5; ++i)
        callers.push_back(sequencesOf(clientOf(m_mine), m_mine.companyId));
    QStringList issued;
    QStringList failures;
    std::vector<QCoro::Task<>> running;
    for (int i = 0; i < 50; ++i)
        running.push_back(askForNumber(issued, failures, callers[std::size_t(i) % callers.size()]));
    ASSERT_TRUE(testing::waitUntil([&] { return issued.size() + failures.size() == 50; }, std::chrono::seconds(30)));
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    QStringList expected;
    for (int n = 1; n <= 50; ++n)
        expected.append(u"TCK-%1-%2"_s.arg(year()).arg(n, 4, 10, QLatin1Char('0')));
    issued.sort();
    EXPECT_EQ(issued, expected);
    // The counter stands after the last number issued.
    const auto rows = testing::runTask(sequencesOf(clientOf(m_mine), m_mine.companyId).getDocumentSequences());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].nextValue, 51);
    EXPECT_EQ(rows[0].prefix, u"TCK"_s);
}

TEST_F(CompanySettingsOnStack, EachCompanyAndKindCountsOnItsOwnWithItsPrefix)
{
    auto mine = sequencesOf(clientOf(m_mine), m_mine.companyId);
    auto theirs = sequencesOf(clientOf(m_theirs), m_theirs.companyId);
    EXPECT_EQ(testing::runTask(mine.getNextDocumentNumber(kTicket)), u"TCK-%1-0001"_s.arg(year()));
    EXPECT_EQ(testing::runTask(mine.getNextDocumentNumber(kTicket)), u"TCK-%1-0002"_s.arg(year()));
    EXPECT_EQ(testing::runTask(theirs.getNextDocumentNumber(kTicket)), u"TCK-%1-0001"_s.arg(year()));
    EXPECT_EQ(testing::runTask(mine.getNextDocumentNumber(kShipping)), u"DDT-%1-0001"_s.arg(year()));

    // A configured sequence: its prefix (or none) and its number, a wide number kept whole.
    testing::runTask(mine.createOrUpdateSequence({.docType = kTicket, .nextValue = 12345, .prefix = u"RIP"_s}));
    testing::runTask(mine.createOrUpdateSequence({.docType = kShipping, .nextValue = 7, .prefix = QString()}));
    EXPECT_EQ(testing::runTask(mine.getNextDocumentNumber(kTicket)), u"RIP-%1-12345"_s.arg(year()));
    EXPECT_EQ(testing::runTask(mine.getNextDocumentNumber(kShipping)), u"%1-0007"_s.arg(year()));
    EXPECT_EQ(testing::runTask(theirs.getNextDocumentNumber(kTicket)), u"TCK-%1-0002"_s.arg(year()));

    // An unknown kind is refused rather than numbered, in the repository's own words.
    try {
        (void)testing::runTask(mine.getNextDocumentNumber(u"invoice"_s));
        ADD_FAILURE() << "an unknown kind was numbered";
    } catch (const AppException &error) {
        EXPECT_TRUE(error.message().startsWith(u"Errore durante la generazione del numero: "_s));
    }
}

TEST_F(CompanySettingsOnStack, SequencesAreReadByMembersAndWrittenByManagersOfTheirCompanyOnly)
{
    auto mine = sequencesOf(clientOf(m_mine), m_mine.companyId);
    testing::runTask(mine.createOrUpdateSequence({.docType = kTicket, .nextValue = 40, .prefix = u"AB"_s}));
    // Saving again replaces the row of that kind.
    testing::runTask(mine.createOrUpdateSequence({.docType = kTicket, .nextValue = 41, .prefix = u"AC"_s}));

    // Another company sees none of it, cannot write into it and does not move its counter.
    const auto otherClient = clientOf(m_theirs);
    EXPECT_TRUE(testing::runTask(sequencesOf(otherClient, m_mine.companyId).getDocumentSequences()).empty());
    EXPECT_THROW(testing::runTask(sequencesOf(otherClient, m_mine.companyId)
                                      .createOrUpdateSequence({.docType = kTicket, .nextValue = 1, .prefix = u"X"_s})),
                 AppException);
    EXPECT_EQ(testing::runTask(sequencesOf(otherClient, m_theirs.companyId).getNextDocumentNumber(kTicket)),
              u"TCK-%1-0001"_s.arg(year()));

    // A plain colleague reads the rows and gets numbers, but may not change the sequence.
    auto clerk = sequencesOf(clientOf(plainMemberOf(m_mine)), m_mine.companyId);
    const auto seen = testing::runTask(clerk.getDocumentSequences());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (DocumentSequence{.docType = kTicket, .nextValue = 41, .prefix = u"AC"_s}));
    EXPECT_THROW(testing::runTask(clerk.createOrUpdateSequence({.docType = kTicket, .nextValue = 1, .prefix = u"X"_s})),
                 AppException);
    EXPECT_EQ(testing::runTask(clerk.getNextDocumentNumber(kTicket)), u"AC-%1-0041"_s.arg(year()));

    // Nobody signed in gets a number.
    auto anonymous = std::make_shared<supabase::Client>(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
    testing::runTask(anonymous->initialize());
    EXPECT_THROW((void)testing::runTask(sequencesOf(anonymous, m_mine.companyId).getNextDocumentNumber(kTicket)),
                 AppException);
}

TEST_F(CompanySettingsOnStack, CompanyUpdateWritesTheRowAndRefusesPlainMembersInItalian)
{
    CompanyRepository owner(clientOf(m_mine));
    std::optional<CompanyModel> company = testing::runTask(owner.getCompanyById(m_mine.companyId));
    ASSERT_TRUE(company);
    company->ticketDisclaimer = u"Il cliente accetta le condizioni."_s;
    company->labelFormat = LabelFormat::small_62x29;
    company->labelWidth = 62;
    company->labelHeight = 29;
    company->phone = QString();
    const CompanyModel stored = testing::runTask(owner.updateCompany(*company));
    EXPECT_EQ(stored, *company);
    EXPECT_EQ(testing::runTask(owner.getCompanyById(m_mine.companyId)), stored);

    CompanyRepository clerk(clientOf(plainMemberOf(m_mine)));
    CompanyModel edited = stored;
    edited.name = u"Presa dal commesso"_s;
    try {
        (void)testing::runTask(clerk.updateCompany(edited));
        ADD_FAILURE() << "a plain member changed the company";
    } catch (const std::exception &error) {
        // Shown as it is worded, without the prefix of the program's own failures.
        EXPECT_EQ(errorText(error), kCompanyChangeRefused);
    }
    EXPECT_EQ(testing::runTask(owner.getCompanyById(m_mine.companyId))->name, stored.name);

    // An update never creates a row: another company's id is not found, and nothing is written.
    CompanyModel foreign = stored;
    foreign.id = m_theirs.companyId;
    try {
        (void)testing::runTask(owner.updateCompany(foreign));
        ADD_FAILURE() << "another company's row was updated";
    } catch (const std::exception &error) {
        EXPECT_EQ(errorText(error), kCompanyNotFound);
    }
    EXPECT_NE(m_admin->select(u"companies"_s, u"id"_s, m_theirs.companyId)[0].toObject()["name"].toString(),
              stored.name);
}

TEST_F(CompanySettingsOnStack, LogoIsStoredUnderTheCompanyAndServedByItsPublicLink)
{
    auto clock = std::make_shared<ManualClock>(QDateTime::fromMSecsSinceEpoch(1767225600123, Qt::UTC));
    CompanyRepository owner(clientOf(m_mine), clock);
    const QByteArray picture("\x89PNG\r\n\x1a\nnot really a picture", 28);

    const QString url = testing::runTask(owner.uploadCompanyLogo(m_mine.companyId, picture, u"marchio.png"_s));
    EXPECT_TRUE(url.endsWith(u"/company_logos/"_s + m_mine.companyId + u"/logo_1767225600123.png"_s))
        << url.toStdString();
    EXPECT_EQ(testing::runTask(owner.downloadCompanyLogo(url)), picture);
    // A name without a dot gives its whole self as the extension.
    const QString bare = testing::runTask(owner.uploadCompanyLogo(m_mine.companyId, picture, u"logo"_s));
    EXPECT_TRUE(bare.endsWith(u"/logo_1767225600123.logo"_s)) << bare.toStdString();

    // Neither another company nor a plain colleague places a picture in the folder, not even over the
    // stored logo's own path; the link keeps serving the company's picture.
    const auto otherClient = clientOf(m_theirs);
    const auto clerkClient = clientOf(plainMemberOf(m_mine));
    for (const auto &intruder : {otherClient, clerkClient}) {
        CompanyRepository repository(intruder, clock);
        try {
            (void)testing::runTask(repository.uploadCompanyLogo(m_mine.companyId, "scarabocchio", u"marchio.png"_s));
            ADD_FAILURE() << "a logo was stored by someone who may not change the company";
        } catch (const AppException &error) {
            EXPECT_TRUE(error.message().startsWith(u"Errore durante l'upload del logo: "_s))
                << error.message().toStdString();
        }
    }
    EXPECT_EQ(testing::runTask(owner.downloadCompanyLogo(url)), picture);

    // The folder is listed for the company's members only.
    const auto listed = [&](const std::shared_ptr<supabase::Client> &client) {
        return testing::runTask(client->storage().from(u"company_logos"_s).list(m_mine.companyId)).size();
    };
    EXPECT_EQ(listed(clerkClient), 2);
    EXPECT_EQ(listed(otherClient), 0);
}

} // namespace
} // namespace korvan
