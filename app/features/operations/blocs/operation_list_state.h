#pragma once

#include "core/blocs/list_cubit.h"
#include "core/time/date_time_range.h"
#include "features/operations/models/operation_filter_params.h"
#include "features/operations/models/operation_model.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace korvan {

// What the operation list shows: the rows of one page (wide layout) or of every page appended so far
// (narrow layout), the exact total the backend counted, and the nine filters of the list.
struct OperationListState
{
    static constexpr int kPageSize = 25;

    ListStatus status = ListStatus::initial;
    QList<OperationModel> operations;
    std::optional<QString> errorMessage;
    int currentPage = 1;
    int pageSize = kPageSize;
    qint64 totalItems = 0;
    bool hasReachedMax = false;
    std::optional<QString> searchTerm;
    std::optional<DateTimeRange> dateRange;
    std::optional<OperationType> detailType;
    std::optional<QString> subType;
    std::optional<QString> categoryKey;
    std::optional<QString> categoryLabel;
    std::optional<QString> staffId;
    std::optional<QString> staffDisplayName;
    std::optional<QString> storeId;

    // A filter is changed by a function yielding its new value, so that yielding none clears it; a
    // filter given no function keeps its value.
    template<typename T>
    using FilterValue = std::function<std::optional<T>()>;

    struct Changes
    {
        std::optional<ListStatus> status;
        std::optional<QList<OperationModel>> operations;
        std::optional<QString> errorMessage;
        std::optional<int> currentPage;
        std::optional<qint64> totalItems;
        std::optional<bool> hasReachedMax;
        FilterValue<QString> searchTerm;
        FilterValue<DateTimeRange> dateRange;
        FilterValue<OperationType> detailType;
        FilterValue<QString> subType;
        FilterValue<QString> categoryKey;
        FilterValue<QString> categoryLabel;
        FilterValue<QString> staffId;
        FilterValue<QString> staffDisplayName;
        FilterValue<QString> storeId;
    };

    // The page size is always set back to 25; an error text, once set, stays until a fresh state.
    [[nodiscard]] OperationListState copyWith(const Changes &changes) const;

    [[nodiscard]] OperationFilterParams toFilterParams() const;
    // Every field of the filters taken over, an empty one clearing the state's.
    [[nodiscard]] OperationListState withFilters(const OperationFilterParams &filters) const;
    [[nodiscard]] bool hasActiveFilters() const { return toFilterParams().isNotEmpty(); }
    [[nodiscard]] int activeFiltersCount() const { return toFilterParams().activeFiltersCount(); }

    bool operator==(const OperationListState &) const = default;
};

// A filter value to set, for OperationListState::Changes.
template<typename T>
[[nodiscard]] OperationListState::FilterValue<T> filterValue(std::optional<T> value)
{
    return [value = std::move(value)] { return value; };
}

} // namespace korvan
