#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "features/master_data/providers/models/provider_model.h"
#include "features/master_data/providers/models/store_choice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

// The backend access of the providers: their lists with their locations, the stores a provider is
// offered in, and the save of a provider with its store links and locations as one transaction.
// Failures leave as the backend client raises them; the holders report them in their own words.
// Its operations are virtual so that holder tests can answer them by hand.
class ProviderRepository : public CoroutineOwner
{
public:
    ProviderRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId);
    virtual ~ProviderRepository() = default;

    // The providers offered in the store, with their locations, by name from Z to A: a new line takes the first
    // that serves its type when the store has no default provider for it.
    [[nodiscard]] virtual QCoro::Task<std::vector<ProviderModel>> getProvidersByStore(QString storeId);
    // Every provider of the session's company, with its locations, by name from Z to A.
    [[nodiscard]] virtual QCoro::Task<std::vector<ProviderModel>> getAllCompanyProviders();

    // Writes the provider into the session's company, makes its store links exactly the given ones
    // and its locations exactly the given ones (a stored location left out is deleted), all or
    // nothing. Answers the stored provider with its stored locations in the given order.
    [[nodiscard]] virtual QCoro::Task<ProviderModel> saveProvider(ProviderModel provider, QStringList storeIds,
                                                                  QList<ProviderLocationModel> locations);

    // The stores of the session's company a provider can be offered in, by name from Z to A.
    [[nodiscard]] virtual QCoro::Task<std::vector<StoreChoice>> getCompanyStores();
    [[nodiscard]] virtual QCoro::Task<QStringList> getProviderStoreIds(QString providerId);

    // What each read asks for: providers with their locations, alone or only those linked to a store, the
    // stores to choose from and a provider's store links.
    static const QString kProviderSelect;
    static const QString kStoreProviderSelect;
    static const QString kStoreChoiceSelect;
    static const QString kStoreLinkSelect;

private:
    TableRepository<ProviderModel> m_providers;
    TableRepository<ProviderModel> m_storeProviders;
    TableRepository<StoreChoice> m_stores;
    TableRepository<ProviderStoreLink> m_storeLinks;
};

} // namespace korvan
