#pragma once

#include "core/data/record.h"
#include "features/master_data/staff/models/system_role.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvan {

struct StoreModel;

// A row of staff_members: a person working for the company, with or without a login.
struct StaffMemberModel
{
    std::optional<QString> id;
    QString companyId;
    QString userId;
    QString name;
    std::optional<QString> email;
    std::optional<QString> phoneNumber;
    std::optional<QString> jobTitle;
    SystemRole systemRole = SystemRole::user;
    bool isActive = true;
    bool hasJoined = false;
    QStringList assignedStoreIds;
    std::vector<StoreModel> assignedStores;

    [[nodiscard]] static const Columns<StaffMemberModel> &columns();

    // Job titles are free text; these read the usual words of Italian shops out of them.
    [[nodiscard]] bool isManagerOrTitolare() const;
    [[nodiscard]] bool canViewRicontattiFocus() const;
    [[nodiscard]] bool isExcludedFromControlledStaff() const;

    bool operator==(const StaffMemberModel &) const;
};

// The ids of the stores, in their order.
[[nodiscard]] QStringList storeIdsOf(const std::vector<StoreModel> &stores);

} // namespace korvan

// The two records embed each other; the store's definition completes this one.
#include "features/master_data/store/models/store_model.h"
