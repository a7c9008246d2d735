#pragma once

#include "core/data/record.h"
#include "features/master_data/providers/models/provider_location_model.h"
#include "features/master_data/providers/models/provider_role.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace korvan {

// A row of providers: a mandate, supplier or repair centre of the company.
struct ProviderModel
{
    std::optional<QString> id;
    QString companyId;
    QString name;
    bool isActive = true;
    std::optional<QString> colorHex;
    std::optional<QString> businessName;
    std::optional<QString> vatNumber;
    std::optional<QString> fiscalCode;
    std::optional<QString> sdiCode;
    std::optional<QString> emailPec;
    std::optional<QString> legalAddress;
    std::optional<QString> legalCity;
    std::optional<QString> legalZip;
    std::optional<QString> legalProvince;
    QList<ProviderRole> roles;
    // None when the row was read without its locations.
    std::optional<QList<ProviderLocationModel>> locations;

    [[nodiscard]] static const Columns<ProviderModel> &columns();

    // Opaque blue-grey when no colour is stored.
    [[nodiscard]] QColor displayColor() const;

    bool operator==(const ProviderModel &) const = default;
};

} // namespace korvan
