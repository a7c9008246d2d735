#pragma once

#include "core/time/clock.h"
#include "features/targets/models/target_model.h"
#include "features/targets/models/target_progress_model.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

// Pieces per category, in the category table's order.
using CategoryCounts = std::array<qint64, 14>;

// The pieces of a period's operations: the store's, and each staff member's in first-seen order.
struct OperationCounts
{
    CategoryCounts store{};
    QStringList staffOrder;
    QHash<QString, CategoryCounts> staff;
};

// How far a store target is: one read of the store's operations in the period, everything else computed
// from that read, the target and the time.
class TargetProgressService final
{
public:
    TargetProgressService(std::shared_ptr<supabase::Client> client, std::shared_ptr<Clock> clock = Clock::system());

    // "now" defaults to the clock's. A failed read raises "Errore nel caricamento delle operazioni per il
    // target: " with its cause: a read that failed is never a month without sales.
    [[nodiscard]] QCoro::Task<TargetProgressModel> calculateTargetProgress(TargetModel target,
                                                                           std::optional<QDateTime> now = {}) const;
    // The progress of several targets from reads of their operations together, a read for many periods, by
    // target id (a target without an id is left out): each gets what calculateTargetProgress answers for it
    // alone. Fails as that does.
    [[nodiscard]] QCoro::Task<QHash<QString, TargetProgressModel>>
    calculateTargetsProgress(std::vector<TargetModel> targets, std::optional<QDateTime> now = {}) const;

    // The pure parts, over rows as the read returns them.
    [[nodiscard]] static OperationCounts aggregateOperationCounts(const QJsonArray &operations);
    [[nodiscard]] static TargetProgressModel progressOf(const TargetModel &target, const OperationCounts &counts,
                                                        const QDateTime &now);

    // The columns the read asks for.
    static const QString kOperationsSelect;

private:
    [[nodiscard]] QCoro::Task<QJsonArray> periodOperations(const TargetModel &target) const;
    [[nodiscard]] QCoro::Task<QJsonArray> periodsOperations(const std::vector<TargetModel> &targets) const;

    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<Clock> m_clock;
};

} // namespace korvan
