#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/list_cubit.h"
#include "features/master_data/providers/models/provider_model.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvan {

class ProviderRepository;

struct ProviderListState
{
    ListStatus status = ListStatus::initial;
    // The providers of the store loaded last; none of another store while a store's load is on its way.
    std::vector<ProviderModel> providers;
    // All the company's providers, as loaded last.
    std::vector<ProviderModel> allProviders;
    std::optional<QString> errorMessage;

    bool operator==(const ProviderListState &) const = default;
};

// The application's one holder of the providers of a store and of all the company's providers. Each
// list is a list holder of its own, so an answer that arrives after a newer load of the same list was
// started never replaces that newer one's, and a failed load keeps the list it had; the state shows
// both lists with the status and error of the list that changed last.
class ProviderListCubit final : public Cubit<ProviderListState>
{
public:
    explicit ProviderListCubit(std::shared_ptr<ProviderRepository> repository, QObject *parent = nullptr);

    QCoro::Task<> loadProviders(QString storeId);
    QCoro::Task<> loadAllProviders();
    // A provider was stored: the lists read so far are read again, the store's for the store read last.
    void providerStored();

    // Told the session's company whenever the session changes: another company (or none, after a
    // sign-out) forgets both lists, so that no page shows the providers of the company signed in before.
    void followCompany(const std::optional<QString> &companyId);

private:
    void follow(const ListCubit<ProviderModel> &changed);

    std::shared_ptr<ProviderRepository> m_repository;
    // The store the next load of the store's list reads.
    QString m_storeId;
    std::optional<QString> m_companyId;
    ListCubit<ProviderModel> m_storeProviders;
    ListCubit<ProviderModel> m_allProviders;
};

} // namespace korvan
