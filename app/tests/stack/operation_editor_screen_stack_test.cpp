// The operation editor's page with its real holders on the real repository, with the backend's answers held
// back at the moments that matter: a shop's slow network, under the test's control.
#include "core/time/manual_clock.h"
#include "core/widgets/korvan_text_field.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/blocs/operation_form_cubit.h"
#include "features/operations/data/operations_repository.h"
#include "features/operations/ui/operation_details_section.h"
#include "features/operations/ui/operation_form_screen.h"

#include "modal_script.h"
#include "stack_testing.h"

#include <QFuture>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <functional>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

const QString kFinancingNote = u"[DATI FINANZIAMENTO]\n• Stato civile: Coniugato/a\n• Professione: Infermiera\n"
                               u"• Reddito mensile: Oltre 5.000 €\n"
                               u"(Compilato dal cliente via QR - Lingua: Italiano)"_s;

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
    HeldAnswer() { m_release.start(); }
    [[nodiscard]] QFuture<void> released() { return m_release.future(); }
    void release() { m_release.finish(); }

private:
    QPromise<void> m_release;
};

using Create = std::function<QCoro::Task<OperationModel>(QString staffId, StoreModel store)>;
using Read = std::function<QCoro::Task<std::optional<OperationModel>>(QString id)>;

QCoro::Task<OperationModel> createdBehind(QFuture<void> released, Create create, QString staffId, StoreModel store)
{
    OperationModel created = co_await create(std::move(staffId), std::move(store));
    co_await released;
    co_return created;
}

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
        m_repository = std::make_shared<OperationsRepository>(
            testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password));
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
        m_form = std::make_shared<OperationFormCubit>(heldServices(), owner, std::nullopt);
        m_lines = std::make_shared<OperationDetailsListCubit>();
        OperationFormScreen::Services services{
            .form = m_form,
            .lines = m_lines,
            .lineServices = {.clock = m_clock},
            .askFinancing =
                [](QWidget *, const std::function<void(const QString &)> &onDataReceived) {
                    onDataReceived(kFinancingNote);
                },
            .close = [this] { ++m_closed; },
        };
        m_screen = std::make_unique<OperationFormScreen>(std::move(services), id, std::nullopt);
        m_screen->resize(1000, 800);
        m_screen->show();
    }

    // Lets the held answer in and waits until the editor holds the row, and the automatic save it then owes.
    void releaseAndSettle()
    {
        m_held.release();
        ASSERT_TRUE(testing::waitUntil([&] { return m_form->state().status == OperationFormStatus::ready; }));
    }

    void saveByItself()
    {
        m_clock->advance(OperationFormCubit::kAutoSaveDelay);
        ASSERT_TRUE(testing::waitUntil([&] { return !m_form->state().isAutoSaving; }));
        ASSERT_FALSE(m_form->state().autoSaveError) << m_form->state().autoSaveError->toStdString();
    }

    [[nodiscard]] std::optional<OperationModel> stored() const
    {
        return testing::runTask(m_repository->getOperationById(m_form->state().operation.id.value_or(QString())));
    }

    [[nodiscard]] QWidget *loadingPage() const { return m_screen->findChild<QWidget *>(u"operationLoading"_s); }

    testing::TestTenant m_tenant;
    std::shared_ptr<OperationsRepository> m_repository;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    HeldAnswer m_held;
    std::shared_ptr<OperationFormCubit> m_form;
    std::shared_ptr<OperationDetailsListCubit> m_lines;
    std::unique_ptr<OperationFormScreen> m_screen;
    int m_closed = 0;
};

TEST_F(OperationEditorScreenOnStack, ALineAddedBeforeTheNewRowArrivesIsStoredWithTheFinancingAnswers)
{
    open(std::nullopt);
    ASSERT_EQ(m_form->state().status, OperationFormStatus::loading);
    EXPECT_TRUE(m_screen->noteField()->isVisible()) << "a new operation shows its editor at once";

    m_lines->addOperationDetail(lineOf(OperationType::al));
    releaseAndSettle();
    EXPECT_EQ(m_screen->detailsSection()->titleLabel()->text(), u"Dettagli Servizi (1)"_s);
    EXPECT_EQ(m_form->state().operation.details.size(), 1) << "the created row replaced the line the user sees";
    EXPECT_TRUE(m_form->state().hasUnsavedChanges);

    // The customer's phone answers while that line still waits for its automatic save.
    m_screen->financingButton()->click();
    saveByItself();
    std::optional<OperationModel> row = stored();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->details.size(), 1);
    EXPECT_EQ(row->note, kFinancingNote);

    testing::ModalScript refuse({[](QDialog &dialog) { dialog.reject(); }});
    m_screen->saveAndCloseButton()->click();
    EXPECT_EQ(refuse.dialogsSeen(), 0) << "asked about empty details of an operation with a line";
    ASSERT_TRUE(testing::waitUntil([&] { return m_closed == 1; }));
    row = stored();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->details.size(), 1);
    EXPECT_TRUE(row->showInDashboard);
}

TEST_F(OperationEditorScreenOnStack, AnOperationOpenedByItsIdShowsOnlyProgressUntilReadAndKeepsWhatIsStored)
{
    OperationModel kept = testing::runTask(m_repository->createNewOperation(m_tenant.staffId, store()));
    kept.note = u"IBAN IT60X0542811101000000123456"_s;
    kept.reference = u"Rif. 42"_s;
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
    m_screen->referenceField()->setText(u"prima"_s);

    releaseAndSettle();
    EXPECT_FALSE(loading->isVisible());
    EXPECT_TRUE(m_screen->noteField()->isVisible());
    EXPECT_EQ(m_screen->noteField()->toPlainText(), kept.note);
    EXPECT_EQ(m_screen->referenceField()->text(), kept.reference);
    EXPECT_EQ(m_screen->detailsSection()->titleLabel()->text(), u"Dettagli Servizi (2)"_s);

    m_lines->addOperationDetail(lineOf(OperationType::fin));
    saveByItself();
    const std::optional<OperationModel> row = stored();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->note, kept.note);
    EXPECT_EQ(row->reference, kept.reference);
    EXPECT_EQ(row->details.size(), 3) << "a line added after the read joins the stored ones";
}

} // namespace
} // namespace korvan
