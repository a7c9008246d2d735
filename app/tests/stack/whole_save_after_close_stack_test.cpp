#include "staff_on_stack.h"

#include "core/blocs/launch.h"
#include "core/time/clock.h"
#include "core/widgets/korvan_text_field.h"
#include "features/company/blocs/company_settings_cubit.h"
#include "features/company/blocs/document_sequence_cubit.h"
#include "features/company/data/company_repository.h"
#include "features/company/data/document_sequence_repository.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/providers/data/provider_repository.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/ui/staff_form_dialog.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/data/store_repository.h"
#include "features/master_data/store/ui/store_form.h"
#include "features/targets/blocs/target_form_cubit.h"
#include "features/targets/data/targets_repository.h"

#include "encoded_images.h"
#include "loopback_proxy.h"

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Long enough for the page to be closed while the held write is on its way; the test never waits for it to pass
// but for the rest of the save to land.
constexpr auto kHeld = 1500ms;

// Each save whose page is closed while the first write of the save is on its way: afterwards every write of the
// save is in the database, and what it hands over (the session's company) has it too. The program's repositories
// and app-wide holders are the test's; only the page and its holder go.
class WholeSaveAfterClose : public testing::StaffOnStack
{
protected:
    void SetUp() override
    {
        StaffOnStack::SetUp();
        if (noStack())
            return;
        m_relay = std::make_unique<testing::LoopbackProxy>(m_stack.baseUrl());
        m_relayed = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password, m_relay->url());
        m_session = sessionOver(m_client);
    }

    // The first write (any request but a read) whose path starts with the given one is held, and then refused
    // with the given status or let through.
    void holdFirstWrite(const QString &path, int refuseWith = 0)
    {
        auto held = std::make_shared<bool>(false);
        m_relay->setRules([held, path, refuseWith](const QString &method, const QString &asked) {
            testing::LoopbackProxy::Rule rule;
            if (method != u"GET"_s && asked.startsWith(path) && !*held) {
                *held = true;
                rule.delay = kHeld;
                rule.failWithStatus = refuseWith;
            }
            return rule;
        });
        m_heldPath = path;
    }

    // Whether the held write has left the program.
    [[nodiscard]] bool heldWriteSent() const
    {
        const QStringList &seen = m_relay->requests();
        return std::any_of(seen.begin(), seen.end(), [this](const QString &request) {
            return !request.startsWith(u"GET "_s) && request.section(u' ', 1).startsWith(m_heldPath);
        });
    }

    [[nodiscard]] CompanyIdSource companySource() const
    {
        const QString company = m_tenant.companyId;
        return [company] { return std::optional(company); };
    }

    std::unique_ptr<testing::LoopbackProxy> m_relay;
    std::shared_ptr<supabase::Client> m_relayed;
    std::shared_ptr<SessionCubit> m_session;
    QString m_heldPath;
};

TEST_F(WholeSaveAfterClose, TheTargetEditorStoresTheTargetAndItsStaffQuotas)
{
    const QString anna = addMember(m_tenant, u"Anna"_s, {m_tenant.storeId});
    const QString bruno = addMember(m_tenant, u"Bruno"_s, {m_tenant.storeId});
    auto staff = std::make_shared<StaffCubit>(m_repository, m_session);
    auto targets = std::make_shared<TargetsRepository>(m_relayed, companySource());
    auto editor =
        std::make_unique<TargetFormCubit>(TargetFormSources::over(targets, m_repository, staff), Clock::system());
    testing::runTask(editor->init(m_tenant.companyId, m_tenant.storeId, std::nullopt));
    ASSERT_EQ(editor->state().status, TargetFormStatus::ready);
    editor->updateStoreMetrics({.mnp1 = 10});
    editor->distributeMetrics({{anna, 1.0}, {bruno, 1.0}});
    holdFirstWrite(u"/rest/v1/targets"_s);

    launch(editor->save());
    ASSERT_TRUE(testing::waitUntil([&] { return heldWriteSent(); }));
    editor.reset();

    // Each member's quota as stored; none while the target is not.
    const auto storedQuotas = [&] {
        QHash<QString, qint64> quotas;
        for (const TargetModel &target : testing::runTask(targets->getStoreTargets(std::nullopt))) {
            EXPECT_EQ(target.metrics.mnp1, 10);
            for (const IndividualTargetModel &share : target.individualTargets)
                quotas.insert(share.staffId, share.metrics.mnp1);
        }
        return quotas;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return storedQuotas().contains(bruno); }))
        << "the quotas of the store's staff were not stored";
    EXPECT_EQ(storedQuotas().value(anna), 5);
    EXPECT_EQ(storedQuotas().value(bruno), 5);
    EXPECT_EQ(testing::runTask(targets->getStoreTargets(std::nullopt)).size(), 1u);
}

TEST_F(WholeSaveAfterClose, TheNumberingWritesEveryRow)
{
    auto sequences = std::make_shared<DocumentSequenceRepository>(m_relayed, companySource());
    auto editor = std::make_unique<DocumentSequenceCubit>(DocumentSequenceSources::of(sequences));
    testing::runTask(editor->loadSequences());
    editor->updateLocalSequence(u"ticket"_s, 40, u"RIP"_s);
    editor->updateLocalSequence(u"tickets_shipping"_s, 7, u"SPED"_s);
    holdFirstWrite(u"/rest/v1/document_sequences"_s);

    launch(editor->saveSequences());
    ASSERT_TRUE(testing::waitUntil([&] { return heldWriteSent(); }));
    editor.reset();

    const auto storedRow = [&](const QString &kind) {
        for (const DocumentSequence &row : testing::runTask(sequences->getDocumentSequences())) {
            if (row.docType == kind)
                return std::optional(row);
        }
        return std::optional<DocumentSequence>();
    };
    ASSERT_TRUE(testing::waitUntil([&] {
        const std::optional<DocumentSequence> shipping = storedRow(u"tickets_shipping"_s);
        return shipping && shipping->nextValue == 7;
    })) << "the rows after the first were not written";
    EXPECT_EQ(storedRow(u"ticket"_s), (DocumentSequence{u"ticket"_s, 40, u"RIP"_s}));
    EXPECT_EQ(storedRow(u"tickets_shipping"_s), (DocumentSequence{u"tickets_shipping"_s, 7, u"SPED"_s}));
}

TEST_F(WholeSaveAfterClose, TheCompanySettingsReachTheSession)
{
    auto companies = std::make_shared<CompanyRepository>(m_relayed);
    auto settings = std::make_unique<CompanySettingsCubit>(CompanySettingsSources::of(m_session, companies));
    settings->initSettings();
    ASSERT_TRUE(settings->state().company.has_value());
    const QString disclaimer = u"Garanzia di 12 mesi sulle riparazioni"_s;
    settings->set(&CompanyModel::ticketDisclaimer, disclaimer);
    holdFirstWrite(u"/rest/v1/companies"_s);

    launch(settings->saveSettings());
    ASSERT_TRUE(testing::waitUntil([&] { return heldWriteSent(); }));
    settings.reset();

    ASSERT_TRUE(testing::waitUntil([&] {
        return m_session->state().company && m_session->state().company->ticketDisclaimer == disclaimer;
    })) << "the stored company was not handed to the session";
    const std::optional<CompanyModel> stored =
        testing::runTask(CompanyRepository(m_client).getCompanyById(m_tenant.companyId));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->ticketDisclaimer, disclaimer);
}

TEST_F(WholeSaveAfterClose, TheLogoUploadStoresTheCompanyWithItsLink)
{
    auto companies = std::make_shared<CompanyRepository>(m_relayed);
    auto settings = std::make_unique<CompanySettingsCubit>(CompanySettingsSources::of(m_session, companies));
    settings->initSettings();
    ASSERT_TRUE(settings->state().company.has_value());
    holdFirstWrite(u"/storage/v1/object/company_logos"_s);

    launch(settings->uploadLogo(testing::encodedImage({8, 8}, Qt::darkBlue, "PNG"), u"marchio.png"_s));
    ASSERT_TRUE(testing::waitUntil([&] { return heldWriteSent(); }));
    settings.reset();

    ASSERT_TRUE(testing::waitUntil([&] {
        return m_session->state().company &&
               m_session->state().company->logoUrl.value_or(QString()).contains(m_tenant.companyId + u"/logo_"_s);
    })) << "the company was not stored with the uploaded logo";
    const std::optional<CompanyModel> stored =
        testing::runTask(CompanyRepository(m_client).getCompanyById(m_tenant.companyId));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->logoUrl, m_session->state().company->logoUrl);
}

// A new store joins the program's list of stores (the pickers' and the shell's) with the load that follows its save,
// also when the form was closed with Escape while the store was written.
TEST_F(WholeSaveAfterClose, ANewStoreJoinsTheStoresList)
{
    const CompanyIdSource company = companySource();
    auto stores = std::make_shared<StoreCubit>(std::make_shared<StoreRepository>(m_relayed, company));
    testing::runTask(stores->loadStores());
    const std::size_t before = stores->state().stores.size();
    auto providers = std::make_shared<ProviderListCubit>(std::make_shared<ProviderRepository>(m_client, company));
    holdFirstWrite(u"/rest/v1/stores"_s);

    QPointer<StoreForm> form = new StoreForm(stores, providers, std::nullopt);
    form->show();
    auto *name = qobject_cast<QLineEdit *>(form->nameField()->editor());
    QTest::keyClicks(name, u"Negozio Alfa"_s);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return heldWriteSent(); }));
    delete form;

    const auto listsAlfa = [&] {
        const std::vector<StoreModel> &listed = stores->state().stores;
        return std::any_of(listed.begin(), listed.end(),
                           [](const StoreModel &store) { return store.name == u"Negozio Alfa"_s; });
    };
    ASSERT_TRUE(testing::waitUntil(listsAlfa)) << "the new store never joined the list";
    EXPECT_EQ(stores->state().stores.size(), before + 1);
}

// The form goes with its saver while the staff holder's write is on its way; the refusal that then comes is
// reported by the staff holder, and nothing of the form is read (the sanitizer build stops at a read of freed
// memory).
TEST_F(WholeSaveAfterClose, TheStaffFormsRefusalReachesTheStaffHolderAfterTheFormWent)
{
    const QString anna = addMember(m_tenant, u"Anna"_s, {m_tenant.storeId});
    const CompanyIdSource company = companySource();
    auto stores = std::make_shared<StoreCubit>(std::make_shared<StoreRepository>(m_client, company));
    testing::runTask(stores->loadStores());
    auto staff = std::make_shared<StaffCubit>(std::make_shared<StaffRepository>(m_relayed), m_session);
    ASSERT_TRUE(testing::waitUntil([&] { return staff->state().status == StaffStatus::success; }));
    std::optional<StaffMemberModel> member;
    for (const StaffMemberModel &listed : staff->state().allStaff) {
        if (listed.id == anna)
            member = listed;
    }
    ASSERT_TRUE(member.has_value());
    holdFirstWrite(u"/rest/v1/rpc/save_staff_with_stores"_s, 409);

    QPointer<StaffFormDialog> form = new StaffFormDialog(staff, stores, m_session, member);
    form->show();
    form->submitButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return heldWriteSent(); }));
    delete form;

    EXPECT_TRUE(testing::waitUntil([&] { return staff->state().status == StaffStatus::error; }));
    EXPECT_TRUE(staff->state().error.has_value());
}

} // namespace
} // namespace korvan
