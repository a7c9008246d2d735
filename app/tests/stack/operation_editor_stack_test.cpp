/*
 * Drives the operation editor's state holder against a running backend, then reads the rows back
 * to see what its saves really left there. Each test gets a holder from openNew, which returns
 * once the new operation is set up, changes it, and moves a hand-driven clock to make the
 * automatic save due. The holder and the stored() reads share one repository, so the checks look
 * at the database and not at the holder's own copy. The point of the tests is overlapping work: an
 * explicit save or a removal asked for while an automatic save may still be under way.
 */
#include "core/time/manual_clock.h"
#include "features/operations/blocs/operation_form_cubit.h"
#include "features/operations/data/operations_repository.h"

#include "two_shops_on_stack.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

OperationDetailModel lineOf(const QString &id, OperationType type)
{
    OperationDetailModel line;
    line.id = id;
    line.type = type;
    return line;
}

// Sorted, so two lists compare by their members and the order in which the backend answers the
// lines plays no part. A line without an id counts as an empty string instead of being skipped.
QStringList lineIds(const OperationModel &operation)
{
    QStringList ids;
    for (const OperationDetailModel &line : operation.details)
        ids.append(line.id.value_or(QString()));
    ids.sort();
    return ids;
}

// The operation editor's holder on the real repository, as the shop owner at the counter.
class OperationEditorOnStack : public testing::TwoShopsOnStack
{
protected:
    void SetUp() override
    {
        TwoShopsOnStack::SetUp();
        // Without a stack the repository stays null, so nothing may use it after this return.
        if (noStack())
            return;
        m_repository = std::make_shared<OperationsRepository>(m_client);
    }

    std::unique_ptr<OperationFormCubit> openNew()
    {
        OperationFormSources services = OperationFormSources::over(m_repository, nullptr, m_clock);
        // The callback holds the fixture by pointer, so a holder must not outlive its test; the
        // tests keep theirs as locals.
        services.currentStore = [this] {
            StoreModel store;
            store.id = m_mine.storeId;
            store.companyId = m_mine.companyId;
            return std::optional(store);
        };
        StaffMemberModel owner;
        owner.id = m_mine.staffId;
        owner.name = u"Titolare"_s;
        auto cubit = std::make_unique<OperationFormCubit>(std::move(services), owner, std::nullopt);
        // Run to its end here, because callers dereference the operation's id straight away.
        testing::runTask(cubit->initForm(std::nullopt, std::nullopt));
        return cubit;
    }

    std::optional<OperationModel> stored(const QString &id)
    {
        return testing::runTask(m_repository->getOperationById(id));
    }

    std::shared_ptr<OperationsRepository> m_repository;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
};

TEST_F(OperationEditorOnStack, LinesChangedDuringAnAutomaticSaveAndAnExplicitSaveBehindItAllReachTheRow)
{
    const auto cubit = openNew();
    ASSERT_EQ(cubit->state().status, OperationFormStatus::ready);
    const QString id = *cubit->state().operation.id;
    ASSERT_TRUE(stored(id)) << "the new operation has its row at once";
    EXPECT_FALSE(stored(id)->showInDashboard);

    // Ids as the editor makes them: new for every run.
    const QString first = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString second = QUuid::createUuid().toString(QUuid::WithoutBraces);
    cubit->updateOperationDetailsList({lineOf(first, OperationType::al)});
    // No task is waited for after this advance, so the save it starts is still unanswered when the
    // next edits come.
    m_clock->advance(1500ms);
    ASSERT_TRUE(cubit->state().isAutoSaving);
    // While that save is on its way: a second line, the note, and the explicit save.
    cubit->updateOperationDetailsList({lineOf(first, OperationType::al), lineOf(second, OperationType::energy)});
    cubit->set(&OperationModel::note, u"IBAN IT60X0542811101000000123456"_s);
    // The automatic save began with one line and no note. If this save were dropped as a
    // duplicate, or the earlier one landed last, the row could miss the second line or the note.
    testing::runTask(cubit->saveOperation(OperationStatus::waitingForAction));
    ASSERT_EQ(cubit->state().status, OperationFormStatus::success)
        << cubit->state().errorMessage.value_or(QString()).toStdString();

    const std::optional<OperationModel> row = stored(id);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->showInDashboard);
    EXPECT_EQ(row->status, OperationStatus::waitingForAction);
    EXPECT_EQ(row->note, u"IBAN IT60X0542811101000000123456"_s);
    EXPECT_EQ(row->reference, OperationFormCubit::kNoReference);
    QStringList expected{first, second};
    expected.sort();
    EXPECT_EQ(lineIds(*row), expected);
    EXPECT_FALSE(cubit->state().hasUnsavedChanges);
}

TEST_F(OperationEditorOnStack, DiscardingANewOperationRemovesItsRowADeletedOneIsGone)
{
    const auto discarded = openNew();
    const QString draft = *discarded->state().operation.id;
    discarded->set(&OperationModel::reference, u"da buttare"_s);
    // Makes the save of the reference due. The discard follows without waiting for it, so the
    // holder itself has to put the two in order.
    m_clock->advance(1500ms);
    testing::runTask(discarded->discardAndExit());
    EXPECT_EQ(discarded->state().status, OperationFormStatus::discarded);
    EXPECT_FALSE(stored(draft)) << "the removal ran after the automatic save, not before it";

    const auto kept = openNew();
    const QString id = *kept->state().operation.id;
    testing::runTask(kept->saveOperation());
    // Proves the row exists after the save, so its absence below can only come from the deletion.
    ASSERT_TRUE(stored(id));
    testing::runTask(kept->deleteCurrentOperation());
    EXPECT_EQ(kept->state().status, OperationFormStatus::discarded);
    EXPECT_FALSE(stored(id));
}

} // namespace
} // namespace korvan
