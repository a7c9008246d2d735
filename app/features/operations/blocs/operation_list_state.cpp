/*
 * Builds new list states out of old ones, leaving the state it is called on unchanged. copyWith is
 * the one place where a state is derived: withFilters goes through it by turning each filter into
 * a function that yields the value. toFilterParams runs the other way and gathers the nine filters
 * into one value, which the header's counting helpers read.
 */
#include "features/operations/blocs/operation_list_state.h"

namespace korvan {

namespace {

template<typename T>
std::optional<T> changed(const OperationListState::FilterValue<T> &change, const std::optional<T> &old)
{
    // Two kinds of empty meet here. With an old search term "abc", no function keeps "abc", a
    // function yielding "x" gives "x", and a function yielding nothing gives nothing, which clears
    // the filter.
    return change ? change() : old;
}

} // namespace

OperationListState OperationListState::copyWith(const Changes &changes) const
{
    // Starting from a full copy means that a field without a line below simply keeps its old
    // value.
    OperationListState next = *this;
    next.status = changes.status.value_or(status);
    if (changes.operations)
        next.operations = *changes.operations;
    if (changes.errorMessage)
        next.errorMessage = changes.errorMessage;
    next.currentPage = changes.currentPage.value_or(currentPage);
    next.pageSize = kPageSize;
    next.totalItems = changes.totalItems.value_or(totalItems);
    next.hasReachedMax = changes.hasReachedMax.value_or(hasReachedMax);
    next.searchTerm = changed(changes.searchTerm, searchTerm);
    next.dateRange = changed(changes.dateRange, dateRange);
    next.detailType = changed(changes.detailType, detailType);
    next.subType = changed(changes.subType, subType);
    next.categoryKey = changed(changes.categoryKey, categoryKey);
    next.categoryLabel = changed(changes.categoryLabel, categoryLabel);
    next.staffId = changed(changes.staffId, staffId);
    next.staffDisplayName = changed(changes.staffDisplayName, staffDisplayName);
    next.storeId = changed(changes.storeId, storeId);
    return next;
}

OperationFilterParams OperationListState::toFilterParams() const
{
    // A filter added to the state needs an entry here, in copyWith and in withFilters; left out of
    // one of them it still compiles but is silently dropped on that path.
    return OperationFilterParams{.searchTerm = searchTerm,
                                 .dateRange = dateRange,
                                 .detailType = detailType,
                                 .subType = subType,
                                 .categoryKey = categoryKey,
                                 .categoryLabel = categoryLabel,
                                 .staffId = staffId,
                                 .staffDisplayName = staffDisplayName,
                                 .storeId = storeId};
}

OperationListState OperationListState::withFilters(const OperationFilterParams &filters) const
{
    // Status, rows, page and total are not named, so they stay those of the old filters until a
    // load replaces them.
    return copyWith({.searchTerm = filterValue(filters.searchTerm),
                     .dateRange = filterValue(filters.dateRange),
                     .detailType = filterValue(filters.detailType),
                     .subType = filterValue(filters.subType),
                     .categoryKey = filterValue(filters.categoryKey),
                     .categoryLabel = filterValue(filters.categoryLabel),
                     .staffId = filterValue(filters.staffId),
                     .staffDisplayName = filterValue(filters.staffDisplayName),
                     .storeId = filterValue(filters.storeId)});
}

} // namespace korvan
