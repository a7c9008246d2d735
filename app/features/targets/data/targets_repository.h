#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "features/targets/models/target_model.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

// The only access to targets and individual_targets, always in the session's company at the moment of
// the call. Every write it makes is announced on onTargetsChanged once the backend accepted it, after the
// writing call has returned; a refused write announces nothing.
class TargetsRepository final : public QObject, public CoroutineOwner
{
    Q_OBJECT
public:
    TargetsRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId, QObject *parent = nullptr);

    // With their store and staff shares, the latest period first; an empty or absent store: every store.
    [[nodiscard]] QCoro::Task<std::vector<TargetModel>> getStoreTargets(std::optional<QString> storeId) const;
    // The store's target whose period overlaps the local month of the given day, the latest start when
    // several do and of those the one made last; none when there is none. A failed read raises, so that
    // it never reads as "no target".
    [[nodiscard]] QCoro::Task<std::optional<TargetModel>> getStoreTargetForMonth(QDateTime month,
                                                                                 QString storeId) const;
    // The target with this id, with its store and staff shares; none when it is gone or out of reach.
    [[nodiscard]] QCoro::Task<std::optional<TargetModel>> getStoreTargetById(QString id) const;
    // Inserts a target without id, updates one with; answers the stored row with its id.
    [[nodiscard]] QCoro::Task<TargetModel> saveStoreTarget(TargetModel target);
    // Stores the shares of one target: one row per listed member (a member's stored share is updated,
    // whatever id the share carries), and removes that target's shares of members no longer listed. An
    // empty list sends nothing.
    [[nodiscard]] QCoro::Task<std::vector<IndividualTargetModel>>
    saveIndividualTargets(std::vector<IndividualTargetModel> shares);
    // Removes every staff share of the target, as when its store has nobody left to share it.
    [[nodiscard]] QCoro::Task<> removeIndividualTargets(QString targetId);
    // The target's staff shares go with it.
    [[nodiscard]] QCoro::Task<> deleteStoreTarget(QString id);

    // A target is read with its store and its shares, a share with its staff member.
    static const QString kTargetSelect;
    static const QString kShareSelect;

Q_SIGNALS:
    void onTargetsChanged();

private:
    void announceChange();

    TableRepository<TargetModel> m_targets;
    TableRepository<IndividualTargetModel> m_shares;
};

} // namespace korvan
