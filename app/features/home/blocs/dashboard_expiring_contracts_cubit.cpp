/*
 * Builds what the expiring-operations card reads from. The change signal, the timer and the error
 * clearing come from operationCardSources, shared with the store's operations card; this code adds
 * the read, which is called again at each reload.
 */
#include "features/home/blocs/dashboard_expiring_contracts_cubit.h"

#include "features/home/blocs/dashboard_feed.h"
#include "features/home/blocs/dashboard_store_operation_list_cubit.h"
#include "features/operations/data/operations_repository.h"

namespace korvan {

namespace {

QCoro::Task<std::vector<OperationModel>> readExpiring(std::shared_ptr<OperationsRepository> repository,
                                                      QString companyId, std::optional<QString> storeId)
{
    const QList<OperationModel> operations = co_await repository->fetchExpiringOperations(companyId, storeId);
    co_return std::vector<OperationModel>(operations.begin(), operations.end());
}

} // namespace

DashboardExpiringContractsCubit::Sources
DashboardExpiringContractsCubit::over(std::shared_ptr<OperationsRepository> repository,
                                      std::optional<QString> companyId, std::optional<QString> storeId)
{
    Sources sources = operationCardSources(repository);
    if (presentId(companyId)) {
        // An empty store id becomes absent, so the repository gets one form of "no store": "" and
        // nullopt both arrive as nullopt.
        const std::optional<QString> store = presentId(storeId) ? storeId : std::nullopt;
        sources.load = [repository, company = *companyId, store] { return readExpiring(repository, company, store); };
    }
    return sources;
}

} // namespace korvan
