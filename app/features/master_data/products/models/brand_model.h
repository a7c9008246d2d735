#pragma once

#include "core/data/record.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvan {

// A row of brands: a maker of devices in the company's catalogue.
struct BrandModel
{
    std::optional<QString> id;
    QString name;
    QString companyId;
    bool isActive = true;
    std::optional<QDateTime> createdAt;

    [[nodiscard]] static const Columns<BrandModel> &columns();

    bool operator==(const BrandModel &) const = default;
};

} // namespace korvan
