#pragma once

#include "core/data/record.h"
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvan {

// A row of provider_locations: a site of a provider, for repair centres the lab devices go to.
struct ProviderLocationModel
{
    std::optional<QString> id;
    QString providerId;
    QString companyId;
    QString name;
    QString address;
    QString city;
    QString zipCode;
    QString province;
    std::optional<QString> contactPerson;
    bool isMain = false;

    [[nodiscard]] static const Columns<ProviderLocationModel> &columns();

    bool operator==(const ProviderLocationModel &) const = default;
};

} // namespace korvan
