/*
 * Looks up a store or its staff by id and answers with a pointer or reference into the state
 * itself, good only while that state lives unchanged.
 */
#include "features/master_data/store/blocs/store_state.h"

#include <algorithm>

namespace korvan {

const StoreModel *StoreState::find(const QString &id) const
{
    // A store without an id matches nothing, not even an empty string.
    const auto found =
        std::find_if(stores.begin(), stores.end(), [&](const StoreModel &store) { return store.id == id; });
    return found == stores.end() ? nullptr : &*found;
}

const std::vector<StaffMemberModel> &StoreState::staffOf(const QString &storeId) const
{
    // Static, so that the reference returned for an unknown store outlives the call.
    static const std::vector<StaffMemberModel> none;
    const auto found = staffByStore.find(storeId);
    return found == staffByStore.end() ? none : found->second;
}

} // namespace korvan
