#pragma once

#include "core/data/record.h"

#include <QString>

#include <optional>

namespace korvan {

// A store as the provider form offers it: its id and its name, read from the stores table.
struct StoreChoice
{
    std::optional<QString> id;
    QString name;

    [[nodiscard]] static const Columns<StoreChoice> &columns();

    bool operator==(const StoreChoice &) const = default;
};

// A row of providers_in_stores as far as the provider form reads it: the store a provider is offered in.
struct ProviderStoreLink
{
    QString storeId;

    [[nodiscard]] static const Columns<ProviderStoreLink> &columns();

    bool operator==(const ProviderStoreLink &) const = default;
};

} // namespace korvan
