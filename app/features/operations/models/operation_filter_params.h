#pragma once

#include "core/time/date_time_range.h"
#include "features/operations/models/operation_type.h"

#include <QMap>
#include <QString>

#include <optional>

namespace korvan {

// The filters of the operation list: how they travel from a link, a target page or the filter sheet to
// the list. A category key brings the target rules (no failed operations, the store matched exactly).
struct OperationFilterParams
{
    std::optional<QString> searchTerm;
    std::optional<DateTimeRange> dateRange;
    std::optional<OperationType> detailType;
    std::optional<QString> subType;
    std::optional<QString> categoryKey;
    // For display only, like staffDisplayName.
    std::optional<QString> categoryLabel;
    std::optional<QString> staffId;
    std::optional<QString> staffDisplayName;
    std::optional<QString> storeId;

    // What copyWith changes: a value left as none keeps the old one; emptying a field takes its flag.
    struct Changes
    {
        bool clearCategory = false;
        bool clearDetailType = false;
        bool clearRange = false;
        bool clearStaff = false;
        bool clearSubType = false;
        std::optional<DateTimeRange> dateRange;
        std::optional<OperationType> detailType;
        std::optional<QString> staffDisplayName;
        std::optional<QString> staffId;
        std::optional<QString> subType;
    };

    // True when nothing that narrows the list is set; a blank text narrows nothing, and the two display
    // names alone do not count.
    [[nodiscard]] bool isEmpty() const;
    [[nodiscard]] bool isNotEmpty() const { return !isEmpty(); }
    // The number on the filter button's badge: one per filter in force; a sub-type counts only without a
    // category, which brings its own.
    [[nodiscard]] int activeFiltersCount() const;

    // The search text and the store always carry over; the category can only be cleared here.
    [[nodiscard]] OperationFilterParams copyWith(const Changes &changes) const;

    // The filters of a link's query. A date range needs both ends readable; a store id that is not a
    // UUID is dropped, since whoever made the link chose its text.
    [[nodiscard]] static OperationFilterParams fromQueryParams(const QMap<QString, QString> &query);

    // The operations behind one category of a target over its period and store; a key outside the
    // known categories narrows by nothing but the period, store and staff member.
    [[nodiscard]] static OperationFilterParams
    fromTargetCategory(const QString &categoryKey, const QString &categoryLabel, const std::optional<QString> &staffId,
                       const DateTimeRange &targetPeriod, const std::optional<QString> &targetStoreId,
                       const std::optional<QString> &staffDisplayName = {});

    bool operator==(const OperationFilterParams &) const = default;
};

} // namespace korvan
