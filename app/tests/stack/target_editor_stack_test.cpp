/*
 * Takes one target through the editor: shares given to the store's active staff, metrics
 * distributed, saved, read back, then moved to another store and saved again. The editor gets its
 * staff through the staff holder and the staff repository, and the targets repository is used to
 * compare its state with what was stored.
 */
#include "staff_on_stack.h"

#include "core/time/clock.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/targets/blocs/target_form_cubit.h"
#include "features/targets/data/targets_repository.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The target editor's holder over the program's staff holder and repositories, as its route builds it.
class TargetEditorOnStack : public testing::StaffOnStack
{
protected:
    void SetUp() override
    {
        StaffOnStack::SetUp();
        if (noStack())
            return;
        m_session = sessionOver(m_client);
        m_staff = std::make_shared<StaffCubit>(m_repository, m_session);
        const QString company = m_tenant.companyId;
        // The company is copied into the lambda, so it stays this tenant's whatever the session
        // does later.
        m_targets = std::make_shared<TargetsRepository>(m_client, [company] { return std::optional(company); });
        m_editor = std::make_unique<TargetFormCubit>(TargetFormSources::over(m_targets, m_repository, m_staff),
                                                     Clock::system());
    }

    QStringList listedStaff() const
    {
        QStringList ids;
        for (const IndividualTargetModel &share : m_editor->state().individualTargets)
            ids.append(share.staffId);
        return ids;
    }

    // Reads the targets without naming a store and picks the one with the id, so it finds the
    // target after a move as well. An unknown id gives an empty list; sorting makes the result
    // comparable whatever the order of the shares.
    QStringList storedShares(const QString &targetId) const
    {
        QStringList ids;
        for (const TargetModel &target : testing::runTask(m_targets->getStoreTargets(std::nullopt))) {
            if (target.id == targetId) {
                for (const IndividualTargetModel &share : target.individualTargets)
                    ids.append(share.staffId);
            }
        }
        ids.sort();
        return ids;
    }

    std::shared_ptr<SessionCubit> m_session;
    std::shared_ptr<StaffCubit> m_staff;
    std::shared_ptr<TargetsRepository> m_targets;
    std::unique_ptr<TargetFormCubit> m_editor;
};

TEST_F(TargetEditorOnStack, SharesFollowTheStoresActiveStaffAndAStoreChangeLeavesNoOldShare)
{
    const QString anna = addMember(m_tenant, u"Anna"_s, {m_tenant.storeId});
    // Bruno is in the store but not active, Carla belongs to the second store: each stands for one
    // reason to be left out.
    const QString bruno = addMember(m_tenant, u"Bruno"_s, {m_tenant.storeId}, false);
    const QString carla = addMember(m_tenant, u"Carla"_s, {m_secondStore});

    testing::runTask(m_editor->init(m_tenant.companyId, m_tenant.storeId, std::nullopt));
    ASSERT_EQ(m_editor->state().status, TargetFormStatus::ready);
    const QStringList first = listedStaff();
    EXPECT_TRUE(first.contains(anna));
    EXPECT_FALSE(first.contains(bruno));
    EXPECT_FALSE(first.contains(carla));
    // The store's staff became the staff holder's current store staff.
    EXPECT_FALSE(m_staff->state().storeStaff.empty());

    m_editor->updateStoreMetrics({.mnp1 = 9});
    QHash<QString, double> weights;
    for (const QString &id : first)
        weights.insert(id, 1.0);
    m_editor->distributeMetrics(weights);
    ASSERT_TRUE(testing::runTask(m_editor->save()));
    const QString targetId = m_editor->state().target.id.value_or(QString());
    ASSERT_FALSE(targetId.isEmpty());
    QStringList sortedFirst = first;
    sortedFirst.sort();
    EXPECT_EQ(storedShares(targetId), sortedFirst);

    // The stored target moved to the second store: only its member keeps a share, and saving again
    // updates the same target.
    std::optional<TargetModel> stored = testing::runTask(m_targets->getStoreTargetById(targetId));
    ASSERT_TRUE(stored.has_value());
    // A second editor starts from the stored target, as reopening it would. init() comes before
    // setStore(), which changes the store of a target already loaded.
    auto again =
        std::make_unique<TargetFormCubit>(TargetFormSources::over(m_targets, m_repository, m_staff), Clock::system());
    testing::runTask(again->init(m_tenant.companyId, m_tenant.storeId, *stored));
    testing::runTask(again->setStore(m_secondStore));
    ASSERT_EQ(again->state().status, TargetFormStatus::ready);
    ASSERT_TRUE(testing::runTask(again->save()));
    EXPECT_EQ(again->state().target.id, std::optional(targetId));
    EXPECT_EQ(storedShares(targetId), QStringList{carla});
    // One target in total: the second save did not add another.
    EXPECT_EQ(testing::runTask(m_targets->getStoreTargets(std::nullopt)).size(), 1u);
}

} // namespace
} // namespace korvan
