/*
 * Keeps two provider lists, one for a chosen store and one for the whole company, and merges them
 * into a single state. Each list loads through its own ListCubit, whose changed signal leads to
 * follow, which emits the rows of both. loadProviders sets the store that the store list's loader
 * reads, providerStored reloads lists already in use, and followCompany clears both when the
 * company changes.
 */
#include "features/master_data/providers/blocs/provider_list_cubit.h"

#include "core/blocs/launch.h"
#include "features/master_data/providers/data/provider_repository.h"

namespace korvan {

ProviderListCubit::ProviderListCubit(std::shared_ptr<ProviderRepository> repository, QObject *parent)
    : Cubit(ProviderListState{}, parent),
      m_repository(repository),
      m_storeProviders([this, repository] { return repository->getProvidersByStore(m_storeId); }),
      m_allProviders([repository] { return repository->getAllCompanyProviders(); })
{
    for (ListCubit<ProviderModel> *list : {&m_storeProviders, &m_allProviders})
        connect(list, &StateHolder::changed, this, [this, list] { follow(*list); });
}

QCoro::Task<> ProviderListCubit::loadProviders(QString storeId)
{
    // Another store's providers go at once: whichever list answers first, this store's page never shows them.
    if (storeId != m_storeId)
        m_storeProviders.clear();
    // Set before load, since the loader takes the store from this member and would otherwise ask
    // for the previous one.
    m_storeId = std::move(storeId);
    return m_storeProviders.load();
}

QCoro::Task<> ProviderListCubit::loadAllProviders()
{
    return m_allProviders.load();
}

void ProviderListCubit::providerStored()
{
    for (ListCubit<ProviderModel> *list : {&m_storeProviders, &m_allProviders}) {
        // A list still in its initial status has not been asked for by a page, so it is left
        // alone.
        if (list->state().status != ListStatus::initial)
            launch(list->load());
    }
}

void ProviderListCubit::followCompany(const std::optional<QString> &companyId)
{
    // Being told the same company again, or none twice in a row, must not empty lists that are
    // still valid.
    if (companyId == m_companyId)
        return;
    m_companyId = companyId;
    m_storeProviders.clear();
    m_allProviders.clear();
}

void ProviderListCubit::follow(const ListCubit<ProviderModel> &changed)
{
    const ListState<ProviderModel> &list = changed.state();
    emitState(
        ProviderListState{.status = list.status,
                          .providers = m_storeProviders.state().rows,
                          .allProviders = m_allProviders.state().rows,
                          .errorMessage = list.status == ListStatus::error ? std::optional(list.error) : std::nullopt});
}

} // namespace korvan
