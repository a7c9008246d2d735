#pragma once

#include "features/master_data/staff/models/staff_member_model.h"
#include "features/master_data/store/models/store_model.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace korvan {

enum class StoreStatus { initial, loading, success, failure };

// The company's stores as the register last loaded them, with the staff of each.
struct StoreState
{
    StoreStatus status = StoreStatus::initial;
    // Stays through later states until another failure replaces it.
    std::optional<QString> errorMessage;
    std::vector<StoreModel> stores;
    // The store the last save stored; stays until the next save.
    std::optional<StoreModel> savedStore;
    std::map<QString, std::vector<StaffMemberModel>> staffByStore;

    [[nodiscard]] const StoreModel *find(const QString &id) const;
    // The staff linked to the store; none when it has no links or is unknown.
    [[nodiscard]] const std::vector<StaffMemberModel> &staffOf(const QString &storeId) const;

    bool operator==(const StoreState &) const = default;
};

} // namespace korvan
