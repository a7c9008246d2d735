#pragma once

#include "features/master_data/staff/models/staff_member_model.h"
#include "features/operations/models/operation_model.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace korvan {

// One staff member's call-backs: of today (with the operations carrying them) and of the month.
struct StaffDailyRicontattiSummary
{
    QString staffId;
    QString staffName;
    std::optional<QString> jobTitle;
    SystemRole systemRole = SystemRole::user;
    int todayCount = 0;
    int monthCount = 0;
    // Newest first.
    QList<OperationModel> todayOperations;

    bool operator==(const StaffDailyRicontattiSummary &) const = default;
};

// One summary per controlled member of the store (members that are inactive or titled manager, titolare
// or tester are left out, and so are their operations), then one per other author of today's
// call-backs, named by the operation or "Operatore"; operations without an author count nowhere. Most
// call-backs today first, then most in the month, then by lower-cased name.
[[nodiscard]] std::vector<StaffDailyRicontattiSummary>
summariseRicontatti(const std::vector<StaffMemberModel> &staff, const QHash<QString, int> &monthCounts,
                    const QList<OperationModel> &todayOperations);

// The call-back lines of an operation, at least one for an operation that has any: pieces do not count.
[[nodiscard]] int ricontattoLineCount(const OperationModel &operation);

// The avatar's letters: the first of the first two words, upper-cased; "?" for a blank name.
[[nodiscard]] QString staffInitials(const QString &name);

} // namespace korvan
