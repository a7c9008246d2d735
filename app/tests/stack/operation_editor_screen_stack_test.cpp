// The operation editor's page with its real holders on the real repository, with the backend's answers held
// back at the moments that matter: a shop's slow network, under the test's control.
#include "core/time/manual_clock.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_text_field.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/data/customer_repository.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/blocs/operation_form_cubit.h"
#include "features/operations/data/operations_repository.h"
#include "features/operations/ui/operation_details_section.h"
#include "features/operations/ui/operation_form_screen.h"

#include "modal_script.h"
#include "stack_testing.h"

#include <QFuture>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <functional>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Handed to the editor as the customer's answers. The operation's note is empty at that point, so
// the stored note must equal this text exactly.
const QString kFinancingNote = u"[DATI FINANZIAMENTO]\n• Stato civile: Coniugato/a\n• Professione: Infermiera\n"
                               u"• Reddito mensile: Oltre 5.000 €\n"
                               u"(Compilato dal cliente via QR - Lingua: Italiano)"_s;

// The line has no id. A test that stores lines directly through the repository has to give them
// one first.
OperationDetailModel lineOf(OperationType type)
{
    OperationDetailModel line;
    line.type = type;
    return line;
}

// An answer of the backend that reaches the editor only once the test lets it through.
class HeldAnswer final
{
public:
    // The promise is started at once, so its future can be awaited right away and stays unfinished
    // until release().
    HeldAnswer() { m_release.start(); }
    [[nodiscard]] QFuture<void> released() { return m_release.future(); }
    // Finishing lets through both the calls already waiting and the later ones. A second release
    // changes nothing, so within one test only the answers before the first are held back.
    void release() { m_release.finish(); }

private:
    QPromise<void> m_release;
};

using Create = std::function<QCoro::Task<OperationModel>(QString staffId, StoreModel store)>;
using Read = std::function<QCoro::Task<std::optional<OperationModel>>(QString id)>;

// A free function with parameters taken by value, because these live in the coroutine's frame
// across each wait, whereas the captures of a lambda would go with the lambda. The row is created
// first and only the answer is held, as when the network is slow on the way back.
QCoro::Task<OperationModel> createdBehind(QFuture<void> released, Create create, QString staffId, StoreModel store)
{
    OperationModel created = co_await create(std::move(staffId), std::move(store));
    co_await released;
    co_return created;
}

// The read happens before the wait, so the editor gets the row as it was when asked for, not as it
// is at the release.
QCoro::Task<std::optional<OperationModel>> readBehind(QFuture<void> released, Read read, QString id)
{
    std::optional<OperationModel> found = co_await read(std::move(id));
    co_await released;
    co_return found;
}

class OperationEditorScreenOnStack : public testing::StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        m_tenant = testing::StackAdmin(m_stack).createTenant(u"editor"_s);
        const std::shared_ptr<supabase::Client> client =
            testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password);
        m_repository = std::make_shared<OperationsRepository>(client);
        // Reads the tenant when called, so the repository, the customer list and each new form
        // share one source for the company.
        const CompanyIdSource company = [this] { return std::optional(m_tenant.companyId); };
        m_customers = std::make_shared<CustomerRepository>(client, company);
        m_customerList = std::make_shared<CustomersListCubit>(m_customers, company, m_clock);
        m_customerServices = {
            .customers = m_customerList,
            .newForm = [this, company] { return std::make_shared<CustomerFormCubit>(m_customers, company); },
            .clock = m_clock};
    }

    [[nodiscard]] StoreModel store() const
    {
        StoreModel store;
        store.id = m_tenant.storeId;
        store.companyId = m_tenant.companyId;
        return store;
    }

    // The repository's services, the creation and the read of a row answering only once `held` is released.
    OperationFormSources heldServices()
    {
        OperationFormSources services = OperationFormSources::over(m_repository, nullptr, m_clock);
        services.currentStore = [this] { return std::optional(store()); };
        // The capture copies the original function before the member is replaced. Calling
        // services.createNewOperation from inside the lambda would make the wrapper call itself.
        services.createNewOperation = [this, create = services.createNewOperation](QString staffId, StoreModel at) {
            return createdBehind(m_held.released(), create, std::move(staffId), std::move(at));
        };
        services.getOperationById = [this, read = services.getOperationById](QString id) {
            return readBehind(m_held.released(), read, std::move(id));
        };
        return services;
    }

    void open(std::optional<QString> id)
    {
        StaffMemberModel owner;
        owner.id = m_tenant.staffId;
        owner.name = u"Titolare"_s;
        // Each opening gets a new form and a new list of lines, so a second open() in the same
        // test starts without anything left from the first.
        m_form = std::make_shared<OperationFormCubit>(heldServices(), owner, std::nullopt);
        m_lines = std::make_shared<OperationDetailsListCubit>();
        OperationFormScreen::Services services{
            .form = m_form,
            .lines = m_lines,
            .lineServices = {.clock = m_clock},
            .customers = m_customerServices,
            .askFinancing =
                [](QWidget *, const std::function<void(const QString &)> &onDataReceived) {
                    // The answers come back during the click on the financing button, with no
                    // dialog to wait for.
                    onDataReceived(kFinancingNote);
                },
            .close = [this] { ++m_closed; },
        };
        // The page is really shown, because isVisible() is false for the children of a hidden
        // window and the picker is operated with real mouse clicks.
        m_screen = std::make_unique<OperationFormScreen>(std::move(services), id, std::nullopt);
        m_screen->resize(1000, 800);
        m_screen->show();
        // As the editor's route does on opening: the picker starts from every customer.
        testing::runTask(m_customerList->loadCustomers());
    }

    // Lets the held answer in and waits until the editor holds the row, and the automatic save it then owes.
    void releaseAndSettle()
    {
        // A failed assertion here ends only this helper; the calling test goes on and reports its
        // own failures.
        m_held.release();
        ASSERT_TRUE(testing::waitUntil([&] { return m_form->state().status == OperationFormStatus::ready; }));
    }

    void saveByItself()
    {
        // Moving the manual clock by exactly the delay makes the pending save due without real
        // waiting; the wait below is for the backend's answer. Call it only when a change is
        // waiting to be saved.
        m_clock->advance(OperationFormCubit::kAutoSaveDelay);
        ASSERT_TRUE(testing::waitUntil([&] { return !m_form->state().isAutoSaving; }));
        ASSERT_FALSE(m_form->state().autoSaveError) << m_form->state().autoSaveError->toStdString();
    }

    [[nodiscard]] std::optional<OperationModel> stored() const
    {
        // Asks the repository directly and not the held services, so it shows the row even while
        // the editor's own answers are held back.
        return testing::runTask(m_repository->getOperationById(m_form->state().operation.id.value_or(QString())));
    }

    // A customer of the shop with a phone and an e-mail, as the register stores them.
    [[nodiscard]] CustomerModel customer(const QString &name, const QString &phone, const QString &email)
    {
        CustomerModel made;
        made.companyId = m_tenant.companyId;
        made.name = name;
        made.phoneNumber = phone;
        made.email = email;
        // The model returned by the insert is the one to use from here on, since the tests compare
        // its id with the stored operation's.
        return testing::runTask(m_customers->insertCustomer(made));
    }

    // A tap on the customer's row in the section's picker, as the user chooses.
    void pick(const CustomerModel &chosen)
    {
        SharedCustomerSection *section = m_screen->customerSection();
        // The picker chosen from last goes once the event loop deletes it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(section->picker(), nullptr) << "the last picker is still open";
        // The search below compares names and stops at the first match, so the customers of a test
        // need different names. If none matches, row ends equal to the row count and the assertion
        // stops before the click.
        QListView *list = section->openPicker()->list();
        QAbstractItemModel *rows = list->model();
        int row = 0;
        while (row < rows->rowCount() && rows->index(row, 0).data().toString() != chosen.name)
            ++row;
        ASSERT_LT(row, rows->rowCount()) << chosen.name.toStdString() << " is not in the picker";
        // A list view receives its mouse events on the viewport, and visualRect is given in the
        // viewport's coordinates, so the centre needs no conversion.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(row, 0)).center());
    }

    // The contact values the customer card offers to copy, top to bottom.
    [[nodiscard]] QStringList shownContacts() const
    {
        QStringList values;
        // The full text is read because the label may show a shortened one when space is tight.
        for (const ElidedLabel *value : m_screen->customerSection()->contactBox()->findChildren<ElidedLabel *>())
            values.append(value->fullText());
        return values;
    }

    // Null when the screen has no such page, so a caller has to check before using it.
    [[nodiscard]] QWidget *loadingPage() const { return m_screen->findChild<QWidget *>(u"operationLoading"_s); }

    testing::TestTenant m_tenant;
    std::shared_ptr<OperationsRepository> m_repository;
    std::shared_ptr<CustomerRepository> m_customers;
    std::shared_ptr<CustomersListCubit> m_customerList;
    CustomerSectionServices m_customerServices;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    // Declared before the form and the screen, so it is destroyed after them and outlives the
    // calls they have waiting.
    HeldAnswer m_held;
    std::shared_ptr<OperationFormCubit> m_form;
    std::shared_ptr<OperationDetailsListCubit> m_lines;
    std::unique_ptr<OperationFormScreen> m_screen;
    int m_closed = 0;
};

TEST_F(OperationEditorScreenOnStack, ALineAddedBeforeTheNewRowArrivesIsStoredWithTheFinancingAnswers)
{
    open(std::nullopt);
    // The creation was asked for on opening and its answer is held, so the form is still loading
    // while the user can already type.
    ASSERT_EQ(m_form->state().status, OperationFormStatus::loading);
    EXPECT_TRUE(m_screen->noteField()->isVisible()) << "a new operation shows its editor at once";

    // The line goes in while the form does not yet know the row's id.
    m_lines->addOperationDetail(lineOf(OperationType::al));
    releaseAndSettle();
    EXPECT_EQ(m_screen->detailsSection()->titleLabel()->text(), u"Dettagli Servizi (1)"_s);
    // The created row comes back without lines, so taking it over as it is would lose the one just
    // added. The form must keep its own line and still count it as unsaved.
    EXPECT_EQ(m_form->state().operation.details.size(), 1) << "the created row replaced the line the user sees";
    EXPECT_TRUE(m_form->state().hasUnsavedChanges);

    // The customer's phone answers while that line still waits for its automatic save.
    m_screen->financingButton()->click();
    // The note changes before the clock moves, so a single automatic save has to carry both the
    // line and the answers.
    saveByItself();
    std::optional<OperationModel> row = stored();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->details.size(), 1);
    EXPECT_EQ(row->note, kFinancingNote);

    // Should a question appear, the script rejects it so that the test does not hang, and the
    // count of 0 then fails.
    testing::ModalScript refuse({[](QDialog &dialog) { dialog.reject(); }});
    m_screen->saveAndCloseButton()->click();
    EXPECT_EQ(refuse.dialogsSeen(), 0) << "asked about empty details of an operation with a line";
    // The screen closes only after its save is answered, so the row is read once the close has
    // been counted.
    ASSERT_TRUE(testing::waitUntil([&] { return m_closed == 1; }));
    row = stored();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->details.size(), 1);
    EXPECT_TRUE(row->showInDashboard);
}

TEST_F(OperationEditorScreenOnStack, AnOperationOpenedByItsIdShowsOnlyProgressUntilReadAndKeepsWhatIsStored)
{
    // Created and filled through the repository itself, so these calls are not held; only the
    // editor's read is.
    OperationModel kept = testing::runTask(m_repository->createNewOperation(m_tenant.staffId, store()));
    kept.note = u"IBAN IT60X0542811101000000123456"_s;
    kept.reference = u"Rif. 42"_s;
    // lineOf gives no id, so each of the two lines gets a UUID in the loop below before being
    // stored.
    kept.details = {lineOf(OperationType::al), lineOf(OperationType::energy)};
    for (OperationDetailModel &line : kept.details)
        line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    (void)testing::runTask(m_repository->updateOperation(kept));

    open(kept.id);
    QWidget *loading = loadingPage();
    ASSERT_NE(loading, nullptr) << "no loading page";
    EXPECT_TRUE(loading->isVisible());
    EXPECT_FALSE(m_screen->noteField()->isVisible());
    EXPECT_FALSE(m_screen->referenceField()->isVisible());
    EXPECT_FALSE(m_screen->saveAndCloseButton()->isVisible());
    // Whatever reaches the fields before the record is read.
    m_screen->noteField()->setPlainText(u"scritto prima"_s);
    // Both texts must give way to the stored ones after the read; otherwise the next save would
    // overwrite the record with them.
    m_screen->referenceField()->setText(u"prima"_s);

    releaseAndSettle();
    EXPECT_FALSE(loading->isVisible());
    EXPECT_TRUE(m_screen->noteField()->isVisible());
    EXPECT_EQ(m_screen->noteField()->toPlainText(), kept.note);
    EXPECT_EQ(m_screen->referenceField()->text(), kept.reference);
    EXPECT_EQ(m_screen->detailsSection()->titleLabel()->text(), u"Dettagli Servizi (2)"_s);

    // The record has two lines and this is the third. Had the form started from an empty list, the
    // save would leave one line instead of three.
    m_lines->addOperationDetail(lineOf(OperationType::fin));
    saveByItself();
    const std::optional<OperationModel> row = stored();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->note, kept.note);
    EXPECT_EQ(row->reference, kept.reference);
    EXPECT_EQ(row->details.size(), 3) << "a line added after the read joins the stored ones";
}

// Whatever the operation started with, each customer picked is the one the card shows with their contacts,
// the one the row stores, and the one whose phone a reference made by the editor carries.
TEST_F(OperationEditorScreenOnStack, EachCustomerPickedIsShownAndStoredWithItsOwnReference)
{
    // The customers are stored before any opening, because open() loads the picker's list. Teresa
    // is only ever the starting customer; Lucia and Marco are the ones picked.
    const CustomerModel teresa = customer(u"Teresa Galli"_s, u"3391112223"_s, u"teresa@example.it"_s);
    const CustomerModel lucia = customer(u"Lucia Ferri"_s, u"3474445556"_s, u"lucia@example.it"_s);
    const CustomerModel marco = customer(u"Marco Neri"_s, u"3207778889"_s, u"marco@example.it"_s);
    // The reference the editor makes: the phone number followed by the fixed suffix, so 3474445556
    // and the suffix for Lucia.
    const auto madeFrom = [](const CustomerModel &owner) {
        return owner.phoneNumber + OperationFormCubit::kAutoReferenceSuffix;
    };
    struct Opening
    {
        const char *what;
        bool storedOfTeresa;
    };
    for (const Opening opening : {Opening{"a stored operation of Teresa's", true}, Opening{"a new operation", false}}) {
        SCOPED_TRACE(opening.what);
        if (opening.storedOfTeresa) {
            OperationModel kept = testing::runTask(m_repository->createNewOperation(m_tenant.staffId, store()));
            kept.customerId = teresa.id;
            // This is exactly what the editor would have made for Teresa, so it must follow the
            // customer: once Lucia is picked, her number takes the place of Teresa's.
            kept.reference = madeFrom(teresa);
            (void)testing::runTask(m_repository->updateOperation(kept));
            open(kept.id);
        } else {
            open(std::nullopt);
        }
        // Both openings share one held answer. The first release finishes it, so in the second
        // round the new row arrives without being held.
        releaseAndSettle();
        // A stored operation shows its customer before any pick, while a new one shows the prompt
        // to choose.
        EXPECT_EQ(m_screen->customerSection()->selectedLabel()->text(),
                  opening.storedOfTeresa ? teresa.name : u"Seleziona Cliente *"_s);

        // Two picks in a row: the first replaces the customer the operation opened with, or none,
        // and the second replaces one picked and already saved.
        for (const CustomerModel &chosen : {lucia, marco}) {
            SCOPED_TRACE(chosen.name.toStdString());
            pick(chosen);
            EXPECT_EQ(m_screen->customerSection()->selectedLabel()->text(), chosen.name);
            // The phone comes before the e-mail, and nothing of the previous customer may remain
            // in the card.
            EXPECT_EQ(shownContacts(), QStringList({chosen.phoneNumber, chosen.email}));
            // A new operation's reference stays empty on screen: each save makes it from the customer it has.
            EXPECT_EQ(m_screen->referenceField()->text(), opening.storedOfTeresa ? madeFrom(chosen) : QString());
            saveByItself();
            const std::optional<OperationModel> row = stored();
            ASSERT_TRUE(row);
            EXPECT_EQ(row->customerId, chosen.id);
            // For a new operation the field on screen is empty, yet the row carries the reference
            // of the customer just picked, so the second save must not keep Lucia's.
            EXPECT_EQ(row->reference, madeFrom(chosen));
        }
    }
}

} // namespace
} // namespace korvan
