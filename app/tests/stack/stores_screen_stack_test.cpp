/*
 * Drives the stores page with simulated clicks and keystrokes and checks the outcome both on
 * screen and in the database. SetUp builds from the bottom up: tenant, signed-in client, session,
 * then the store and provider holders, which ask the session for the company; open() comes last
 * and puts the page in a window. Rows that must be listed from the start are added through the
 * admin before open(). Saves and reads finish later than the click that started them, so the tests
 * poll with waitUntil before they compare.
 */
#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "core/routes/app_router.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/providers/data/provider_repository.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/data/store_repository.h"
#include "features/master_data/store/ui/store_card.h"
#include "features/master_data/store/ui/store_form.h"
#include "features/master_data/store/ui/store_links_dialog.h"
#include "features/master_data/store/ui/stores_screen.h"
#include "features/onboarding/data/session_repositories.h"

#include "stack_testing.h"

#include <supabase/client.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The stores page as a signed-in shop owner sees it, over the real stack: the session, the shared stores,
// providers and staff holders, and the page in a window of the narrowest width.
class StoresScreenOnStack : public testing::StackTest
{
protected:
    // The session has to be authenticated before the holders are made, because the company id they
    // use is read from its state. A fatal failure in here keeps gtest from running the test body.
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        m_admin = std::make_unique<testing::StackAdmin>(m_stack);
        m_tenant = m_admin->createTenant(u"storescreen"_s);
        m_client = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password);
        auto preferences = std::make_shared<PreferencesStore>(m_dir.filePath(u"preferences.json"_s));
        m_session = std::make_shared<SessionCubit>(m_client, SessionRepositories::over(m_client).loads(), preferences);
        ASSERT_TRUE(testing::waitUntil([&] { return m_session->state().status == SessionStatus::authenticated; }));
        const std::shared_ptr<SessionCubit> session = m_session;
        // Looks the company up at each call instead of once, so a session that changes company is
        // followed without rebuilding the repositories. Gives nullopt while the state has no
        // company.
        const CompanyIdSource company = [session]() -> std::optional<QString> {
            const auto &own = session->state().company;
            return own ? own->id : std::nullopt;
        };
        // The second argument carries a store back to the session, whose state has its own current
        // store; without it the session would keep the old name after a rename.
        m_stores = std::make_shared<StoreCubit>(
            std::make_shared<StoreRepository>(m_client, company),
            [session](const StoreModel &store) { session->updateCurrentStoreLocally(store); });
        m_providers = std::make_shared<ProviderListCubit>(std::make_shared<ProviderRepository>(m_client, company));
        m_staff = std::make_shared<StaffCubit>(std::make_shared<StaffRepository>(m_client), m_session);
        // The holder reads the staff as it is made. Rows a test adds straight into the tables are unknown to
        // the client, so a read the page starts while that one is still on its way would share its answer.
        EXPECT_TRUE(testing::waitUntil([&] { return m_staff->state().status != StaffStatus::loading; }));
    }

    // The page was built with a reference to the router, so the window that owns the page has to
    // go first.
    void TearDown() override
    {
        m_window.reset();
        m_router.reset();
    }

    QString addRow(const QString &table, const QJsonObject &row) const
    {
        return m_admin->insert(table, row).value("id").toString();
    }
    QString addProvider(const QString &name) const
    {
        return addRow(u"providers"_s, {{"company_id", m_tenant.companyId}, {"name", name}});
    }
    QString addMember(const QString &name) const
    {
        return addRow(u"staff_members"_s, {{"company_id", m_tenant.companyId}, {"name", name}});
    }
    QString addStore(const QString &name) const
    {
        return addRow(u"stores"_s, {{"company_id", m_tenant.companyId}, {"name", name}, {"address", "Via Po 3"}});
    }

    // The page, as its route opens it, once its cards are on screen.
    StoresScreen &open()
    {
        m_router = std::make_unique<AppRouter>(m_session, std::vector<RouteDefinition>{});
        m_window = std::make_unique<QWidget>();
        m_window->resize(360, 700);
        m_providers->loadAllProviders();
        // The window owns the page through the parent pointer, so the returned reference is valid
        // until TearDown resets the window.
        auto *screen = new StoresScreen(*m_router, m_stores, m_providers, m_staff, m_window.get());
        auto *column = new QVBoxLayout(m_window.get());
        column->addWidget(screen);
        m_window->show();
        // Waits for at least one card, which the store made with the tenant provides. EXPECT is
        // used since ASSERT cannot return from a function with a result; after a timeout the test
        // goes on with the page as it is.
        EXPECT_TRUE(testing::waitUntil([&] {
            return m_stores->state().status == StoreStatus::success && !screen->cards().empty() &&
                   m_providers->state().status != ListStatus::loading &&
                   m_staff->state().status != StaffStatus::loading;
        }));
        return *screen;
    }

    static StoreCard *cardNamed(const StoresScreen &screen, const QString &name)
    {
        for (StoreCard *card : screen.cards()) {
            if (card->store().name == name)
                return card;
        }
        return nullptr;
    }

    // Selecting the old text makes the first key replace it; an empty text would send no key and
    // leave the old one in place. Key events let the field's own handling of input take part, as
    // with the province that turns to capitals.
    static void type(KorvanTextField *field, const QString &text)
    {
        auto *line = qobject_cast<QLineEdit *>(field->editor());
        line->selectAll();
        QTest::keyClicks(line, text);
    }

    static void tick(StoreLinksDialog &sheet, const QString &name)
    {
        QCheckBox *line = sheet.line(name);
        ASSERT_NE(line, nullptr) << name.toStdString();
        // A QCheckBox reacts to clicks on its box and label, not on its whole width, so the click
        // goes 8 pixels in from the left; the default point, the middle of a wide line, could
        // miss.
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(8, line->height() / 2));
    }

    [[nodiscard]] QJsonObject storedStore(const QString &id) const
    {
        return m_admin->select(u"stores"_s, u"id"_s, id).first().toObject();
    }

    // The message shown in the widget's window: the page's, or a dialog's own.
    [[nodiscard]] QString snackText(const QWidget *in = nullptr) const
    {
        const SnackBar *bar = SnackBar::current(in ? in : m_window.get());
        return bar ? bar->text() : QString();
    }

    // Members are destroyed in reverse order, so the folder of the preferences file, declared
    // first, outlives the session that uses it.
    QTemporaryDir m_dir;
    std::unique_ptr<testing::StackAdmin> m_admin;
    testing::TestTenant m_tenant;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<SessionCubit> m_session;
    std::shared_ptr<StoreCubit> m_stores;
    std::shared_ptr<ProviderListCubit> m_providers;
    std::shared_ptr<StaffCubit> m_staff;
    std::unique_ptr<AppRouter> m_router;
    std::unique_ptr<QWidget> m_window;
};

TEST_F(StoresScreenOnStack, ListsTheStoresFromZToAWithTheirCountsAndCreatesANewOne)
{
    addStore(u"Zeta"_s);
    StoresScreen &screen = open();

    // The tenant was created with one store, so Zeta is the second; in descending order it comes
    // first and the tenant's own is last.
    ASSERT_EQ(screen.cards().size(), 2u);
    EXPECT_EQ(screen.cards().front()->store().name, "Zeta");
    StoreCard *own = cardNamed(screen, screen.cards().back()->store().name);
    // The owner's staff row is linked to the tenant's first store; the new one has nobody yet.
    EXPECT_EQ(own->staffChip()->text(), "1 Dipendenti");
    EXPECT_EQ(cardNamed(screen, u"Zeta"_s)->staffChip()->text(), "0 Dipendenti");
    EXPECT_EQ(cardNamed(screen, u"Zeta"_s)->providersChip()->text(), "0 Providers");

    QTest::mouseClick(screen.newStoreButton(), Qt::LeftButton);
    StoreForm *form = screen.openStoreForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->saveButton()->text(), "CREA NEGOZIO");
    // No providers yet: the default provider field says where to make them.
    EXPECT_EQ(form->providerArea()->currentWidget(), form->noProviderField());

    // An empty name saves nothing and says nothing.
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // The condition can never hold, so this lets 200 ms pass: a save sent by mistake gets time to
    // reach the table before the form and the row count are checked. The false result is expected
    // and ignored.
    testing::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(screen.openStoreForm(), form);
    EXPECT_EQ(m_admin->select(u"stores"_s, u"company_id"_s, m_tenant.companyId).size(), 2);

    type(form->nameField(), u"Alfa"_s);
    type(form->addressField(), u"Corso Italia 5"_s);
    type(form->zipCodeField(), u"20122"_s);
    type(form->cityField(), u"Milano"_s);
    type(form->provinceField(), u"mi"_s);
    EXPECT_EQ(form->provinceField()->text(), "MI");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // The form closes once the save has gone through, so the message is looked for in the page's
    // window. The new card may show up later than that, hence the second wait.
    ASSERT_TRUE(testing::waitUntil([&] { return screen.openStoreForm() == nullptr; }));
    EXPECT_EQ(snackText(), StoreForm::kSavedText);
    ASSERT_TRUE(testing::waitUntil([&] { return screen.cards().size() == 3u; }));
    const StoreModel created = cardNamed(screen, u"Alfa"_s)->store();
    EXPECT_EQ(created.province, "MI");
    EXPECT_EQ(created.companyId, m_tenant.companyId);
    EXPECT_TRUE(created.isActive);
    EXPECT_EQ(created.defaultProviderId, std::nullopt);
    EXPECT_EQ(cardNamed(screen, u"Alfa"_s)->placeLabel()->text(), "Milano (MI) - Corso Italia 5");
}

TEST_F(StoresScreenOnStack, EditingTheCurrentStoreRenamesItInTheSessionAndAFailedSaveKeepsWhatWasTyped)
{
    // Wind is both created and linked to the store before the page opens; with the multi-brand
    // entry at index 0 that makes the two items awaited below.
    const QString wind = addProvider(u"Wind"_s);
    addRow(u"providers_in_stores"_s, {{"store_id", m_tenant.storeId}, {"provider_id", wind}});
    StoresScreen &screen = open();
    ASSERT_EQ(m_session->state().currentStore->id, m_tenant.storeId);
    StoreCard *card = screen.cards().front();

    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 10));
    StoreForm *form = screen.openStoreForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Modifica Negozio");
    EXPECT_EQ(form->saveButton()->text(), "AGGIORNA DATI");
    ASSERT_TRUE(testing::waitUntil([&] { return form->defaultProviderBox()->count() == 2; }));
    EXPECT_EQ(form->defaultProviderBox()->itemText(0), StoreForm::kMultiBrandText);
    EXPECT_EQ(form->defaultProviderBox()->itemText(1), "Wind");

    // The chosen provider is gone before the save: the backend refuses it and the form keeps everything.
    form->defaultProviderBox()->setCurrentIndex(1);
    // setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice made by the
    // user, so the test emits it to pass as one.
    Q_EMIT form->defaultProviderBox()->activated(1);
    type(form->nameField(), u"Centro Rinnovato"_s);
    {
        // The delete bypasses the client, so the open form still has Wind chosen. The inner block
        // ends the database session before the save is clicked.
        testing::SuperuserSession sql(m_stack);
        sql.query("delete from public.providers where id = $1", {wind});
    }
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return m_stores->state().status == StoreStatus::failure; }));
    // The holder's failure and the message are separate steps, so each is awaited; the message
    // belongs to the form's own window, not the page's.
    ASSERT_TRUE(testing::waitUntil([&] { return !snackText(form).isEmpty(); }));
    EXPECT_EQ(screen.openStoreForm(), form);
    EXPECT_EQ(snackText(form), m_stores->state().errorMessage.value_or(QString()));
    // The backend's refusal reads as the backend wrote it, with nothing of the program's before it.
    EXPECT_TRUE(snackText(form).contains(u"foreign key"_s)) << snackText(form).toStdString();
    EXPECT_FALSE(snackText(form).startsWith(u"Exception"_s)) << snackText(form).toStdString();
    EXPECT_EQ(form->nameField()->text(), "Centro Rinnovato");
    // After a refused save the session and the row must still agree, so neither may have taken the
    // new name alone.
    EXPECT_EQ(m_session->state().currentStore->name, storedStore(m_tenant.storeId).value("name").toString());

    // With no default provider the same edit is stored, and the session's store follows it.
    form->defaultProviderBox()->setCurrentIndex(0);
    Q_EMIT form->defaultProviderBox()->activated(0);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return screen.openStoreForm() == nullptr; }));
    EXPECT_EQ(storedStore(m_tenant.storeId).value("name").toString(), "Centro Rinnovato");
    EXPECT_EQ(m_session->state().currentStore->name, "Centro Rinnovato");

    // The keyboard reaches the form too.
    ASSERT_TRUE(testing::waitUntil([&] { return !screen.cards().empty(); }));
    QTest::keyClick(screen.cards().front(), Qt::Key_Return);
    ASSERT_NE(screen.openStoreForm(), nullptr);
    EXPECT_EQ(screen.openStoreForm()->nameField()->text(), "Centro Rinnovato");
}

// The list is in the order of the stores' names (Z to A): an edited store takes the place of its new name once
// stored, as the whole list is read again.
TEST_F(StoresScreenOnStack, ARenamedStoreTakesThePlaceOfItsNewName)
{
    addStore(u"Zeta"_s);
    StoresScreen &screen = open();
    ASSERT_EQ(screen.cards().size(), 2u);
    ASSERT_EQ(screen.cards().front()->store().name, "Zeta");

    QTest::mouseClick(screen.cards().front(), Qt::LeftButton, {}, QPoint(40, 10));
    StoreForm *form = screen.openStoreForm();
    ASSERT_NE(form, nullptr);
    type(form->nameField(), u"Alfa"_s);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return screen.openStoreForm() == nullptr; }));
    // Both ends are polled together, since a closed form does not mean that the new order is on
    // screen: Zeta, Roma has to become Roma, Alfa. Roma is the tenant's first store.
    EXPECT_TRUE(testing::waitUntil([&] {
        return screen.cards().size() == 2u && screen.cards().front()->store().name == u"Roma"_s &&
               screen.cards().back()->store().name == u"Alfa"_s;
    })) << screen.cards().front()->store().name.toStdString();
}

TEST_F(StoresScreenOnStack, EitherSheetSavesTheTickedProvidersAndStaffTogether)
{
    const QString wind = addProvider(u"Wind"_s);
    // Tim stays unticked, so a count of 1 later shows that only the ticked provider was linked.
    addProvider(u"Tim"_s);
    const QString lara = addMember(u"Lara"_s);
    StoresScreen &screen = open();
    StoreCard *card = screen.cards().front();

    QTest::mouseClick(card->providersChip(), Qt::LeftButton);
    ASSERT_NE(card->openSheet(), nullptr);
    EXPECT_EQ(card->openSheet()->windowTitle(), u"Providers di %1"_s.arg(card->store().name));
    EXPECT_TRUE(card->openSheet()->tickedIds().isEmpty());
    tick(*card->openSheet(), u"Wind"_s);
    // Closed without saving: the tick must survive in the card, because the save made from the
    // staff sheet has to include it.
    card->openSheet()->close();

    QTest::mouseClick(card->staffChip(), Qt::LeftButton);
    StoreLinksDialog *staffSheet = card->openSheet();
    ASSERT_NE(staffSheet, nullptr);
    EXPECT_EQ(staffSheet->windowTitle(), u"Personale di %1"_s.arg(card->store().name));
    // The owner's staff row is already linked and so is ticked from the start; with Lara that
    // makes the 2 on the chip below.
    EXPECT_EQ(staffSheet->tickedIds(), QSet<QString>{m_tenant.staffId});
    tick(*staffSheet, u"Lara"_s);
    QTest::mouseClick(staffSheet->saveButton(), Qt::LeftButton);

    ASSERT_TRUE(testing::waitUntil([&] { return card->providersChip()->text() == "1 Providers"; }));
    EXPECT_EQ(card->staffChip()->text(), "2 Dipendenti");
    EXPECT_EQ(m_admin->select(u"providers_in_stores"_s, u"store_id"_s, m_tenant.storeId)
                  .first()
                  .toObject()
                  .value("provider_id")
                  .toString(),
              wind);
    EXPECT_EQ(m_admin->select(u"staff_in_stores"_s, u"staff_member_id"_s, lara).size(), 1);
    // The sheet stays open after saving.
    EXPECT_EQ(card->openSheet(), staffSheet);
    EXPECT_TRUE(staffSheet->isVisible());
}

TEST_F(StoresScreenOnStack, TheActiveSwitchStoresTheFlag)
{
    StoresScreen &screen = open();
    StoreCard *card = screen.cards().front();
    ASSERT_TRUE(card->activeSwitch()->isChecked());

    QTest::mouseClick(card->activeSwitch(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return !storedStore(m_tenant.storeId).value("is_active").toBool(); }));
    // The front card is fetched anew at each poll, so the check does not rest on a card pointer
    // that a new read of the list could have replaced.
    ASSERT_TRUE(testing::waitUntil([&] { return !screen.cards().front()->store().isActive; }));
    EXPECT_FALSE(screen.cards().front()->activeSwitch()->isChecked());
    // Switching it back stores it again.
    QTest::mouseClick(screen.cards().front()->activeSwitch(), Qt::LeftButton);
    EXPECT_TRUE(testing::waitUntil([&] { return storedStore(m_tenant.storeId).value("is_active").toBool(); }));
}

} // namespace
} // namespace korvan
