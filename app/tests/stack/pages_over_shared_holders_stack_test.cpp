// The whole program over the stack, driven as a shop's member drives it: each page that shows a record beside
// what a holder of the registry holds, opened after another page left its own record in that holder.
#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/root/korvan_app.h"
#include "core/routes/app_router.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "core/widgets/dialogs/picker_item.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/ui/customers_list_screen.h"
#include "features/customers/ui/shared_customer_section.h"
#include "features/master_data/products/ui/brand_selector.h"
#include "features/master_data/products/ui/models_list.h"
#include "features/master_data/products/ui/products_screen.h"
#include "features/master_data/products/ui/quick_product_dialog.h"
#include "features/master_data/products/ui/shared_model_section.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/master_data/staff/ui/staff_screen.h"
#include "features/master_data/staff/ui/staff_section.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/ui/store_card.h"
#include "features/master_data/store/ui/store_form.h"
#include "features/master_data/store/ui/stores_screen.h"
#include "features/tickets/ui/ticket_form_screen.h"
#include "features/tickets/ui/ticket_success_sheet.h"

#include "loopback_proxy.h"
#include "stack_testing.h"
#include "whole_program_test.h"

#include <supabase/client.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::LoopbackProxy;

class PagesOverSharedHolders;

// A page shown after another left its record in a holder both read: what the later page must not show.
struct HolderCase
{
    const char *name;
    void (PagesOverSharedHolders::*drive)();
};

class PagesOverSharedHolders : public WholeProgramTest, public ::testing::WithParamInterface<HolderCase>
{
public:
    void timelineOfTheTicketOpenedBefore();
    void staffOfTheStoreTheRegisterShowed();
    void modelsOfAPickersSearch();
    void providersOfTheStoreEditedBefore();
    void customersOfASearchLeftBehind();

protected:
    void SetUp() override
    {
        WholeProgramTest::SetUp();
        if (noStack())
            return;
        m_tenant = m_admin->createTenant(u"holders"_s);
        startApp();
    }

    void TearDown() override
    {
        if (m_proxy)
            m_proxy->releaseHeld();
        WholeProgramTest::TearDown();
    }

    // Through a relay that holds back the requests the rules name.
    QString backendUrl() override
    {
        m_proxy = std::make_unique<LoopbackProxy>(m_stack.baseUrl());
        return m_proxy->url().toString();
    }

    // The rows a case adds come first: the sign-in reads the company's stores and staff, each on its own way.
    void signIn()
    {
        testing::signInAgain(*sl().get<supabase::Client>(), m_tenant.user.email, m_tenant.user.password);
        ASSERT_TRUE(testing::waitUntil([&] {
            const SessionState &state = session().state();
            return state.status == SessionStatus::authenticated && state.currentStore &&
                   sl().get<StaffCubit>()->state().status == StaffStatus::success &&
                   sl().get<StoreCubit>()->state().status == StoreStatus::success;
        }));
    }

    QString addRow(const QString &table, const QJsonObject &row) const
    {
        return m_admin->insert(table, row).value(u"id"_s).toString();
    }
    QString addCompanyRow(const QString &table, QJsonObject row) const
    {
        row.insert(u"company_id"_s, m_tenant.companyId);
        return addRow(table, row);
    }
    QString addStore(const QString &name) const
    {
        return addCompanyRow(u"stores"_s, {{"name", name}, {"address", "Via Po 3"}});
    }

    // The requests whose "METHOD path" holds any of the texts wait for a release.
    void hold(const QStringList &texts)
    {
        m_proxy->setRules([texts](const QString &method, const QString &path) {
            const QString request = method + u' ' + path;
            return LoopbackProxy::Rule{.hold = std::any_of(texts.begin(), texts.end(), [&](const QString &text) {
                                           return request.contains(text);
                                       })};
        });
    }

    // The page on top once it is another than the one given.
    template<typename Page>
    Page *nextPage(const QWidget *before = nullptr) const
    {
        Page *page = nullptr;
        EXPECT_TRUE(testing::waitUntil([&] {
            page = qobject_cast<Page *>(router().currentPage());
            return page && page != before;
        })) << "at "
            << router().location().toStdString();
        return page;
    }

    TicketFormScreen *newTicket(const QWidget *before = nullptr)
    {
        StaffMemberModel owner;
        owner.id = m_tenant.staffId;
        owner.name = u"Titolare"_s;
        router().pushNamed(u"ticket-form"_s, {{u"id"_s, u"new"_s}}, {}, RouteExtra(NewRecordExtra{owner}));
        return nextPage<TicketFormScreen>(before);
    }

    static QStringList textsOf(const QAbstractItemModel &rows)
    {
        QStringList texts;
        for (int row = 0; row < rows.rowCount(); ++row)
            texts.append(rows.index(row, 0).data().toString());
        return texts;
    }

    static QStringList textsOf(const PickerDialog &picker)
    {
        QStringList texts;
        for (const PickerItem &item : picker.shownItems())
            texts.append(item.text);
        return texts;
    }

    // A tap on the customer's row in the form's picker, as the user chooses.
    static void pickCustomer(TicketFormScreen &form, const QString &name)
    {
        QListView *list = form.customerSection()->openPicker()->list();
        QAbstractItemModel *rows = list->model();
        ASSERT_TRUE(testing::waitUntil([&] { return textsOf(*rows).contains(name); }))
            << name.toStdString() << " is not in the picker";
        const QModelIndex row = rows->index(int(textsOf(*rows).indexOf(name)), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    }

    // The entries the form's timeline card shows, newest first, or a mark while it reads them.
    static QStringList timelineOf(const TicketFormScreen &form)
    {
        const QWidget *card = form.timelineCard();
        if (card->isHidden() || card->findChild<QWidget *>(u"timelineLoading"_s)->isVisible())
            return {u"(reading)"_s};
        QStringList messages;
        for (const QLabel *message : card->findChildren<QLabel *>(u"timelineMessage"_s))
            messages.append(message->text());
        return messages;
    }

    static QStringList modelRowsOf(const ProductsScreen &screen)
    {
        const ModelsList *models = screen.modelsList();
        if (models->shownPart() != models->list()->parentWidget())
            return {models->shownPart()->objectName()};
        QStringList names;
        for (int row = 0; row < models->list()->count(); ++row)
            names.append(
                models->list()->itemWidget(models->list()->item(row))->findChild<QLabel *>(u"modelRowTitle"_s)->text());
        return names;
    }

    // The providers the form offers as the store's default, the "none" entry aside; or what it shows instead.
    static QStringList offeredBy(const StoreForm &form)
    {
        if (form.providerArea()->currentWidget() != form.defaultProviderBox()->parentWidget())
            return {form.providerArea()->currentWidget() == form.noProviderField() ? u"(none)"_s : u"(reading)"_s};
        QStringList names;
        for (int index = 1; index < form.defaultProviderBox()->count(); ++index)
            names.append(form.defaultProviderBox()->itemText(index));
        return names;
    }

    static StoreCard *cardOf(const StoresScreen &screen, const QString &name)
    {
        for (StoreCard *card : screen.cards()) {
            if (card->store().name == name)
                return card;
        }
        return nullptr;
    }

    testing::TestTenant m_tenant;
    std::unique_ptr<LoopbackProxy> m_proxy;
};

// The issue's own steps: a ticket with an internal note opened and left, then a new ticket for another customer
// saved with "Salva ed Esci".
void PagesOverSharedHolders::timelineOfTheTicketOpenedBefore()
{
    const QString rossi = addCompanyRow(u"customers"_s, {{"name", "mario rossi"}, {"phone_number", "3330001111"}});
    addCompanyRow(u"customers"_s, {{"name", "anna bianchi"}, {"phone_number", "3330002222"}});
    const QString earlier = addCompanyRow(
        u"tickets"_s, {{"store_id", m_tenant.storeId}, {"customer_id", rossi}, {"request", "Schermo rotto"}});
    addCompanyRow(u"trackings"_s, {{"parent_id", earlier},
                                   {"event_type", "manualNote"},
                                   {"is_internal", true},
                                   {"message", "Il cliente paga in contanti"}});
    signIn();

    router().push(u"/tickets/form/"_s + earlier);
    TicketFormScreen *opened = nextPage<TicketFormScreen>();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(testing::waitUntil([&] {
        return timelineOf(*opened) == QStringList{u"Il cliente paga in contanti"_s};
    })) << timelineOf(*opened).join(u" | "_s).toStdString();
    router().pop();

    TicketFormScreen *taken = newTicket(opened);
    ASSERT_NE(taken, nullptr);
    pickCustomer(*taken, u"Anna Bianchi"_s);
    QTest::mouseClick(taken->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return taken->findChild<TicketSuccessSheet *>() != nullptr; }));

    // Stored, the new ticket shows its own timeline, which has nothing in it yet.
    EXPECT_TRUE(testing::waitUntil([&] { return timelineOf(*taken).isEmpty(); }))
        << timelineOf(*taken).join(u" | "_s).toStdString();
    EXPECT_TRUE(taken->timelineCard()->findChild<QLabel *>(u"timelineEmpty"_s)->isVisible());
}

// The register's store filter reads another store's staff; the ticket form's assignees and "Chi sei?" stay the
// staff of the session's store.
void PagesOverSharedHolders::staffOfTheStoreTheRegisterShowed()
{
    const QString milano = addStore(u"Milano"_s);
    const QString franco = addCompanyRow(u"staff_members"_s, {{"name", "Franco"}, {"system_role", "user"}});
    addRow(u"staff_in_stores"_s, {{"staff_member_id", franco}, {"store_id", milano}});
    signIn();

    router().push(u"/master-data/staff"_s);
    StaffScreen *reg = nextPage<StaffScreen>();
    ASSERT_NE(reg, nullptr);
    reg->wholeCompanyChip()->setChecked(false);
    const int index = reg->storeFilter()->findData(milano);
    ASSERT_GE(index, 0);
    reg->storeFilter()->setCurrentIndex(index);
    Q_EMIT reg->storeFilter()->activated(index);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return reg->cards().rows().size() == 1u && reg->cards().rows().front().id == franco; }));
    router().pop();

    TicketFormScreen *form = newTicket(reg);
    ASSERT_NE(form, nullptr);
    QStringList assignees;
    for (const QPushButton *chip : form->staffSection()->chips())
        assignees.append(chip->property("staffId").toString());
    EXPECT_EQ(assignees, QStringList{m_tenant.staffId});
    QStringList offered;
    for (const StaffMemberModel &member : staffSelectorMembers(sl().get<StaffCubit>()->state()))
        offered.append(member.id.value_or(QString()));
    EXPECT_EQ(offered, QStringList{m_tenant.staffId});
}

// A picker's search leaves its answer in the catalogue holder: the products page shows the chosen brand's models
// only, and a picker opened again starts from the catalogue.
void PagesOverSharedHolders::modelsOfAPickersSearch()
{
    const QString samsung = addCompanyRow(u"brands"_s, {{"name", "samsung"}});
    const QString apple = addCompanyRow(u"brands"_s, {{"name", "apple"}});
    addRow(u"models"_s, {{"brand_id", samsung}, {"name", "galaxy s24"}});
    addRow(u"models"_s, {{"brand_id", apple}, {"name", "iphone 15"}});
    signIn();

    router().push(u"/master-data/products"_s);
    ProductsScreen *products = nextPage<ProductsScreen>();
    ASSERT_NE(products, nullptr);
    QComboBox *brands = products->brandSelector()->brandBox();
    ASSERT_TRUE(testing::waitUntil([&] { return brands->findText(u"Samsung"_s) >= 0; }));
    const int index = brands->findText(u"Samsung"_s);
    brands->setCurrentIndex(index);
    Q_EMIT brands->activated(index);
    ASSERT_TRUE(testing::waitUntil([&] { return modelRowsOf(*products) == QStringList{u"Galaxy S24"_s}; }));
    router().pop();

    TicketFormScreen *form = newTicket(products);
    ASSERT_NE(form, nullptr);
    PickerDialog *picker = form->targetModelSection()->openSheet();
    ASSERT_TRUE(testing::waitUntil([&] { return textsOf(*picker).size() == 2; }))
        << textsOf(*picker).join(u", "_s).toStdString();
    QTest::keyClicks(picker->searchField(), u"iphone"_s);
    ASSERT_TRUE(testing::waitUntil([&] { return textsOf(*picker) == QStringList{u"Apple iPhone 15"_s}; }))
        << textsOf(*picker).join(u", "_s).toStdString();
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    picker = form->targetModelSection()->openSheet();
    EXPECT_TRUE(testing::waitUntil([&] { return textsOf(*picker).size() == 2; }))
        << textsOf(*picker).join(u", "_s).toStdString();
    QTest::keyClicks(picker->searchField(), u"iphone"_s);
    ASSERT_TRUE(testing::waitUntil([&] { return textsOf(*picker) == QStringList{u"Apple iPhone 15"_s}; }));
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);

    // Back on the products page, the brand's models are read again, and held back.
    hold({u"brand_id=eq."_s + samsung});
    router().pop();
    router().push(u"/master-data/products"_s);
    products = nextPage<ProductsScreen>(form);
    ASSERT_NE(products, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return m_proxy->holds(samsung); }));
    EXPECT_EQ(modelRowsOf(*products), QStringList{u"modelsProgress"_s});
    m_proxy->releaseHeld();
    EXPECT_TRUE(testing::waitUntil([&] { return modelRowsOf(*products) == QStringList{u"Galaxy S24"_s}; }))
        << modelRowsOf(*products).join(u", "_s).toStdString();
}

// Store A's form read A's providers; store B's form, opened when the page's read of all providers answers before
// B's own, offers none of A's.
void PagesOverSharedHolders::providersOfTheStoreEditedBefore()
{
    const QString milano = addStore(u"Milano"_s);
    const QString tim = addCompanyRow(u"providers"_s, {{"name", "TIM"}});
    const QString enel = addCompanyRow(u"providers"_s, {{"name", "Enel"}});
    addRow(u"providers_in_stores"_s, {{"provider_id", tim}, {"store_id", m_tenant.storeId}});
    addRow(u"providers_in_stores"_s, {{"provider_id", enel}, {"store_id", milano}});
    signIn();

    router().push(u"/master-data/stores"_s);
    StoresScreen *stores = nextPage<StoresScreen>();
    ASSERT_NE(stores, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return cardOf(*stores, u"Roma"_s) && cardOf(*stores, u"Milano"_s); }));
    QTest::mouseClick(cardOf(*stores, u"Roma"_s), Qt::LeftButton, {}, QPoint(40, 10));
    StoreForm *form = stores->openStoreForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return offeredBy(*form) == QStringList{u"TIM"_s}; }));
    form->reject();
    router().pop();

    // Every read of the providers waits: the page's read of them all, then Milano's.
    const QString everyProvider = u"GET /rest/v1/providers?"_s;
    hold({everyProvider});
    router().push(u"/master-data/stores"_s);
    stores = nextPage<StoresScreen>(stores);
    ASSERT_NE(stores, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return cardOf(*stores, u"Milano"_s) != nullptr; }));
    QTest::mouseClick(cardOf(*stores, u"Milano"_s), Qt::LeftButton, {}, QPoint(40, 10));
    form = stores->openStoreForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return m_proxy->holds(milano); }));
    // The read of them all answers first; Milano's still waits.
    const auto allRead = [] { return sl().get<ProviderListCubit>()->state().status != ListStatus::loading; };
    ASSERT_FALSE(allRead());
    m_proxy->releaseHeld(u"select=*,provider_locations(*)&"_s);
    ASSERT_TRUE(testing::waitUntil(allRead));
    ASSERT_TRUE(m_proxy->holds(milano));
    EXPECT_FALSE(offeredBy(*form).contains(u"TIM"_s)) << offeredBy(*form).join(u", "_s).toStdString();
    m_proxy->releaseHeld();
    EXPECT_TRUE(testing::waitUntil([&] { return offeredBy(*form) == QStringList{u"Enel"_s}; }))
        << offeredBy(*form).join(u", "_s).toStdString();
    form->reject();
}

// Text typed in a form's customer picker, the form left before the typing paused: the register asks for everyone
// and shows everyone.
void PagesOverSharedHolders::customersOfASearchLeftBehind()
{
    for (const QString &name : {u"mario rossi"_s, u"anna bianchi"_s, u"luca verdi"_s})
        addCompanyRow(u"customers"_s, {{"name", name}, {"phone_number", "3330001111"}});
    signIn();

    TicketFormScreen *form = newTicket();
    ASSERT_NE(form, nullptr);
    PickerDialog *picker = form->customerSection()->openPicker();
    ASSERT_TRUE(testing::waitUntil([&] { return picker->list()->model()->rowCount() == 3; }));
    QTest::keyClicks(picker->searchField(), u"ros"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    router().pop();
    router().push(u"/master-data/customers"_s);
    CustomersListScreen *customers = nextPage<CustomersListScreen>(form);
    ASSERT_NE(customers, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return customers->list()->model()->rowCount() == 3; }));
    // Past the picker's pause, the register still lists everyone.
    testing::waitUntil([] { return false; }, 2 * CustomersListCubit::kSearchDelay);
    EXPECT_EQ(customers->list()->model()->rowCount(), 3)
        << textsOf(*customers->list()->model()).join(u", "_s).toStdString();
    EXPECT_TRUE(customers->searchField()->text().isEmpty());
}

TEST_P(PagesOverSharedHolders, APageShowsNothingAnEarlierRecordLeftInTheHolder)
{
    (this->*GetParam().drive)();
}

INSTANTIATE_TEST_SUITE_P(
    Holders, PagesOverSharedHolders,
    ::testing::Values(HolderCase{"Timeline", &PagesOverSharedHolders::timelineOfTheTicketOpenedBefore},
                      HolderCase{"Staff", &PagesOverSharedHolders::staffOfTheStoreTheRegisterShowed},
                      HolderCase{"Models", &PagesOverSharedHolders::modelsOfAPickersSearch},
                      HolderCase{"Providers", &PagesOverSharedHolders::providersOfTheStoreEditedBefore},
                      HolderCase{"Customers", &PagesOverSharedHolders::customersOfASearchLeftBehind}),
    [](const ::testing::TestParamInfo<HolderCase> &row) { return std::string(row.param.name); });

} // namespace
} // namespace korvan
