#pragma once

#include "core/blocs/cubit.h"
#include "features/master_data/store/blocs/store_state.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class StoreRepository;

// The application's shared holder of the company's stores: the stores screen edits them, the staff
// register offers them, and later screens read them. It loads nothing when created.
class StoreCubit final : public Cubit<StoreState>
{
    Q_OBJECT
public:
    // Told of every store this holder stores, so that the session's copy of its current store follows
    // an edit without a new sign-in.
    using StoreSaved = std::function<void(const StoreModel &)>;

    explicit StoreCubit(std::shared_ptr<StoreRepository> repository, StoreSaved storeSaved = {},
                        QObject *parent = nullptr);

    // The stores of the session's company with the staff of each. Loads may overlap (the route and the
    // screen both ask): an answer to an older load never replaces a newer one's.
    QCoro::Task<> loadStores();
    // Saves the store's own fields, puts the stored store in the list in place of the old copy at once, and
    // reloads the list, so that a new or renamed store takes its place in the list's order.
    // True only when this call stored it, so a form closes on its own save and on no other.
    QCoro::Task<bool> saveStore(StoreModel store);
    // Saves the store, then replaces its links in one transaction: its providers always, its staff when
    // given, and reloads. True when the links were stored.
    QCoro::Task<bool> saveProvidersForStore(StoreModel store, std::vector<ProviderModel> providers,
                                            std::optional<std::vector<StaffMemberModel>> staff = std::nullopt);

    // Forgets every store and drops the answers still on their way: the session was signed out, and the
    // next account must not see this one's stores.
    void clear();

private:
    // Emits loading and answers the generation of the load that began.
    quint64 beginLoad();
    void fail(QString message);

    std::shared_ptr<StoreRepository> m_repository;
    StoreSaved m_storeSaved;
    quint64 m_loadGeneration = 0;
};

} // namespace korvan
