/*
 * Gives the operation cards their common sources and the store's card its read.
 * operationCardSources sets the change signal, the timer and the error clearing but no load; over
 * adds one that asks the repository for the first page of flagged operations and copies it into a
 * vector.
 */
#include "features/home/blocs/dashboard_store_operation_list_cubit.h"

#include "features/home/blocs/dashboard_feed.h"
#include "features/operations/data/operations_repository.h"

namespace korvan {

namespace {

QCoro::Task<std::vector<OperationModel>> readDashboardPage(std::shared_ptr<OperationsRepository> repository,
                                                           QString companyId, QString storeId)
{
    OperationPageFilters filters;
    filters.onlyShowInDashboard = true;
    const PaginatedOperations page = co_await repository->fetchPaginatedOperations(
        companyId, DashboardStoreOperationListCubit::kPageSize, 1, storeId, filters);
    co_return std::vector<OperationModel>(page.operations.begin(), page.operations.end());
}

} // namespace

LiveListSources<OperationModel> operationCardSources(std::shared_ptr<OperationsRepository> repository)
{
    using Sources = LiveListSources<OperationModel>;
    return {
        .follow =
            [repository](QObject *owner, const Sources::OnChange &onChange, const Sources::OnError &) {
                // followSignal gets a raw pointer; the shared one captured here keeps the
                // repository alive while these sources exist.
                followSignal(owner, repository.get(), &OperationsRepository::onOperationsChanged, onChange);
            },
        .refreshEvery = kDashboardRefreshInterval,
        .clearsError = true,
    };
}

DashboardStoreOperationListCubit::Sources
DashboardStoreOperationListCubit::over(std::shared_ptr<OperationsRepository> repository,
                                       std::optional<QString> companyId, std::optional<QString> storeId)
{
    Sources sources = operationCardSources(repository);
    // Both ids are needed: a company with an empty store leaves load unset, unlike the expiring
    // card, which then reads without a store.
    if (presentId(companyId) && presentId(storeId))
        sources.load = [repository, company = *companyId, store = *storeId] {
            return readDashboardPage(repository, company, store);
        };
    return sources;
}

} // namespace korvan
