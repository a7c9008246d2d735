#pragma once

#include "core/blocs/session/session_loads.h"
#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "features/master_data/store/models/store_model.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

// The stores table and the links of each store to its providers and its staff.
class StoreRepository final : public CoroutineOwner
{
public:
    // The register's reads and writes are held to the company this names at each call.
    explicit StoreRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId = {});

    // The company's active stores by name from Z to A, for the session load, which names its company itself and
    // takes the first when no store is remembered.
    [[nodiscard]] QCoro::Task<std::vector<StoreModel>> getStoresByCompanyId(QString companyId);
    [[nodiscard]] QCoro::Task<StoreModel> createStore(StoreModel store);

    // Every store of the session's company, active or not, by name from Z to A, each with its providers
    // and its staff embedded; one request whatever the number of stores.
    [[nodiscard]] QCoro::Task<std::vector<StoreModel>> fetchAllCompanyStores();
    // Inserts a store without id, updates one with; answers the stored row with its links. The
    // record's links are not written: they are saved through the sync calls.
    [[nodiscard]] QCoro::Task<StoreModel> saveStore(StoreModel store);
    // The store's providers become exactly these, in one transaction: a refused provider keeps every
    // link as it was.
    [[nodiscard]] QCoro::Task<> syncStoreProviders(QString storeId, QStringList providerIds);
    // Both link lists of the store in one transaction; a list left out is not touched.
    [[nodiscard]] QCoro::Task<> syncStoreLinks(QString storeId, std::optional<QStringList> providerIds,
                                               std::optional<QStringList> staffMemberIds);

    // Every read of the register carries the links the cards count and the sheets tick.
    static const QString kCompanyStoreSelect;

private:
    // One of the link functions; its failure reads as the sync's sentence followed by the cause.
    [[nodiscard]] QCoro::Task<> syncLinks(QString function, QJsonObject params);

    TableRepository<StoreModel> m_stores;
    TableRepository<StoreModel> m_companyStores;
};

// The session load's read of the stores table, registered by the store module.
[[nodiscard]] SessionStoreLoads sessionLoadsOf(std::shared_ptr<StoreRepository> stores);

} // namespace korvan
