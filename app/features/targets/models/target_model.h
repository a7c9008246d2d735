#pragma once

#include "core/data/record.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/master_data/store/models/store_model.h"
#include "features/targets/models/target_metrics.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace korvan {

// A staff member's share of a store target (a row of individual_targets, with its staff member).
struct IndividualTargetModel
{
    std::optional<QString> id;
    std::optional<QDateTime> createdAt;
    QString targetId;
    QString companyId;
    QString staffId;
    std::optional<StaffMemberModel> staff;
    std::optional<QString> description;
    TargetMetrics metrics;

    [[nodiscard]] static const Columns<IndividualTargetModel> &columns();

    bool operator==(const IndividualTargetModel &) const = default;
};

// A store's sales target for one period (a row of targets, with its store and its staff shares). The
// period runs from startDay to endDay, both included; the editor makes calendar months, the 1st at
// 00:00:00 to the last day at 23:59:59 local time.
struct TargetModel
{
    std::optional<QString> id;
    std::optional<QDateTime> createdAt;
    QDateTime startDay;
    QDateTime endDay;
    std::optional<QString> description;
    QString companyId;
    std::optional<QString> storeId;
    std::optional<StoreModel> store;
    TargetMetrics metrics;
    std::vector<IndividualTargetModel> individualTargets;

    [[nodiscard]] static const Columns<TargetModel> &columns();

    // The current month of the given local date-time, with no quotas, store or staff shares.
    [[nodiscard]] static TargetModel empty(const QDateTime &now);

    bool operator==(const TargetModel &) const = default;
};

// The period bounds as the backend keeps and compares them: the local wall-clock time without a zone
// ("2025-03-01T00:00:00.000"), or a UTC time with "Z".
[[nodiscard]] QString targetBoundText(const QDateTime &value);

// The first instant (1st at 00:00:00) and the last second (last day at 23:59:59) of the local month of day.
[[nodiscard]] QDateTime firstMomentOfMonth(QDate day);
[[nodiscard]] QDateTime lastSecondOfMonth(QDate day);

} // namespace korvan
