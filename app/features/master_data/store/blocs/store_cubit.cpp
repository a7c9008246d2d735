#include "features/master_data/store/blocs/store_cubit.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "features/master_data/store/data/store_repository.h"

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

template<typename Linked>
QStringList idsOf(const std::vector<Linked> &records)
{
    QStringList ids;
    for (const Linked &record : records) {
        if (record.id && !ids.contains(*record.id))
            ids.append(*record.id);
    }
    return ids;
}

// The staff of each store come embedded in the store list: one request for the whole register.
std::map<QString, std::vector<StaffMemberModel>> staffByStoreOf(const std::vector<StoreModel> &stores)
{
    std::map<QString, std::vector<StaffMemberModel>> staff;
    for (const StoreModel &store : stores)
        staff[store.id.value_or(QString())] = store.associatedStaff;
    return staff;
}

} // namespace

StoreCubit::StoreCubit(std::shared_ptr<StoreRepository> repository, StoreSaved storeSaved, QObject *parent)
    : Cubit<StoreState>(StoreState{}, parent), m_repository(std::move(repository)), m_storeSaved(std::move(storeSaved))
{
}

quint64 StoreCubit::beginLoad()
{
    StoreState loading = state();
    loading.status = StoreStatus::loading;
    emitState(std::move(loading));
    return ++m_loadGeneration;
}

void StoreCubit::fail(QString message)
{
    StoreState failed = state();
    failed.status = StoreStatus::failure;
    failed.errorMessage = std::move(message);
    emitState(std::move(failed));
}

void StoreCubit::clear()
{
    ++m_loadGeneration;
    emitState(StoreState{});
}

QCoro::Task<> StoreCubit::loadStores()
{
    const quint64 mine = beginLoad();
    std::optional<std::vector<StoreModel>> stores;
    QString failure;
    try {
        stores = co_await m_repository->fetchAllCompanyStores();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (mine != m_loadGeneration)
        co_return;
    if (!stores) {
        fail(failure);
        co_return;
    }
    StoreState next = state();
    next.status = StoreStatus::success;
    next.staffByStore = staffByStoreOf(*stores);
    next.stores = std::move(*stores);
    emitState(std::move(next));
}

QCoro::Task<bool> StoreCubit::saveStore(StoreModel store)
{
    // A load begun before this save would answer the list without it.
    const quint64 mine = beginLoad();
    std::optional<StoreModel> saved;
    QString failure;
    try {
        saved = co_await m_repository->saveStore(store);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!saved) {
        fail(failure);
        co_return false;
    }
    if (m_storeSaved) {
        StoreModel own = *saved;
        own.associatedProviders.clear();
        own.associatedStaff.clear();
        m_storeSaved(own);
    }
    StoreState next = state();
    next.status = StoreStatus::success;
    next.savedStore = saved;
    // An edited store shows as stored at once, unless a newer load's answer already holds it. The load that
    // follows every save puts a new store, or a renamed one, in its place in the list's order, also when the
    // form that asked for it is gone by then.
    const auto found = std::find_if(next.stores.begin(), next.stores.end(),
                                    [&](const StoreModel &listed) { return listed.id == saved->id; });
    if (mine == m_loadGeneration && found != next.stores.end()) {
        *found = *saved;
        next.staffByStore[saved->id.value_or(QString())] = saved->associatedStaff;
    }
    emitState(std::move(next));
    launch(loadStores());
    co_return true;
}

QCoro::Task<bool> StoreCubit::saveProvidersForStore(StoreModel store, std::vector<ProviderModel> providers,
                                                    std::optional<std::vector<StaffMemberModel>> staff)
{
    beginLoad();
    bool stored = false;
    QString failure;
    try {
        const StoreModel saved = co_await m_repository->saveStore(store);
        std::optional<QStringList> staffIds;
        if (staff)
            staffIds = idsOf(*staff);
        co_await m_repository->syncStoreLinks(saved.id.value_or(QString()), idsOf(providers), staffIds);
        stored = true;
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!stored) {
        fail(u"Errore nel salvataggio dei provider: "_s + failure);
        co_return false;
    }
    co_await loadStores();
    co_return true;
}

} // namespace korvan
