#pragma once

#include "core/blocs/cubit.h"
#include "features/master_data/providers/models/provider_model.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvan {

class ProviderRepository;

enum class ProviderListStatus { initial, loading, success, failure };

struct ProviderListState
{
    ProviderListStatus status = ProviderListStatus::initial;
    // The providers of the store loaded last.
    std::vector<ProviderModel> providers;
    // All the company's providers, as loaded last.
    std::vector<ProviderModel> allProviders;
    std::optional<QString> errorMessage;

    bool operator==(const ProviderListState &) const = default;
};

// The application's one holder of the providers of a store and of all the company's providers. Each
// list takes a generation number per load, so an answer that arrives after a newer load of the same
// list was started never replaces that newer one's. A failed load keeps the lists it had.
class ProviderListCubit final : public Cubit<ProviderListState>
{
public:
    explicit ProviderListCubit(std::shared_ptr<ProviderRepository> repository, QObject *parent = nullptr);

    QCoro::Task<> loadProviders(QString storeId);
    QCoro::Task<> loadAllProviders();

private:
    using Load = std::function<QCoro::Task<std::vector<ProviderModel>>()>;
    QCoro::Task<> fetch(Load load, std::vector<ProviderModel> ProviderListState::*list, quint64 &generation);

    std::shared_ptr<ProviderRepository> m_repository;
    quint64 m_storeGeneration = 0;
    quint64 m_allGeneration = 0;
};

} // namespace korvan
