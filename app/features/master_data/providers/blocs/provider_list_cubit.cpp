#include "features/master_data/providers/blocs/provider_list_cubit.h"

#include "core/data/app_exception.h"
#include "features/master_data/providers/data/provider_repository.h"

namespace korvan {

ProviderListCubit::ProviderListCubit(std::shared_ptr<ProviderRepository> repository, QObject *parent)
    : Cubit(ProviderListState{}, parent), m_repository(std::move(repository))
{
}

QCoro::Task<> ProviderListCubit::loadProviders(QString storeId)
{
    const std::shared_ptr<ProviderRepository> repository = m_repository;
    return fetch([repository, storeId] { return repository->getProvidersByStore(storeId); },
                 &ProviderListState::providers, m_storeGeneration);
}

QCoro::Task<> ProviderListCubit::loadAllProviders()
{
    const std::shared_ptr<ProviderRepository> repository = m_repository;
    return fetch([repository] { return repository->getAllCompanyProviders(); }, &ProviderListState::allProviders,
                 m_allGeneration);
}

QCoro::Task<> ProviderListCubit::fetch(Load load, std::vector<ProviderModel> ProviderListState::*list,
                                       quint64 &generation)
{
    const HolderGuard alive = guard();
    const quint64 mine = ++generation;
    ProviderListState loading = state();
    loading.status = ProviderListStatus::loading;
    emitState(std::move(loading));
    std::optional<std::vector<ProviderModel>> rows;
    QString failure;
    try {
        rows = co_await load();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!alive || mine != generation)
        co_return;
    ProviderListState next = state();
    if (rows) {
        next.status = ProviderListStatus::success;
        next.errorMessage.reset();
        next.*list = std::move(*rows);
    } else {
        next.status = ProviderListStatus::failure;
        next.errorMessage = failure;
    }
    emitState(std::move(next));
}

} // namespace korvan
