#pragma once

#include "features/master_data/staff/models/staff_member_model.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace korvan {

enum class StaffStatus { initial, loading, success, error, emailSent };

// The company's staff as the whole program sees it: everyone by name, the stores of each member, the staff
// of each store loaded so far and, apart, those of the session's current store, which the pickers offer: a
// page that reads another store's staff (the register's store filter) leaves the pickers as they were.
struct StaffState
{
    StaffStatus status = StaffStatus::initial;
    std::vector<StaffMemberModel> allStaff;
    std::map<QString, std::vector<StoreModel>> storesByStaff;
    std::map<QString, std::vector<StaffMemberModel>> staffByStore;
    std::vector<StaffMemberModel> storeStaff;
    std::optional<QString> error;

    // Every new state drops the previous failure text unless it carries its own.
    [[nodiscard]] StaffState next(std::optional<StaffStatus> nextStatus = {}, std::optional<QString> failure = {}) const
    {
        StaffState copy = *this;
        copy.status = nextStatus.value_or(status);
        copy.error = std::move(failure);
        return copy;
    }

    [[nodiscard]] StaffState failed(QString failure) const { return next(StaffStatus::error, std::move(failure)); }

    bool operator==(const StaffState &) const = default;
};

} // namespace korvan
