#pragma once

#include "core/data/record.h"
#include "features/master_data/providers/models/provider_model.h"
#include "features/master_data/staff/models/staff_member_model.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace korvan {

// A row of stores, optionally with the providers and staff linked to it.
struct StoreModel
{
    std::optional<QString> id;
    QString name;
    QString companyId;
    bool isActive = true;
    QString address;
    QString zipCode;
    QString city;
    QString province;
    std::vector<ProviderModel> associatedProviders;
    std::vector<StaffMemberModel> associatedStaff;
    std::optional<QString> defaultProviderId;

    [[nodiscard]] static const Columns<StoreModel> &columns();

    bool operator==(const StoreModel &) const = default;
};

} // namespace korvan
