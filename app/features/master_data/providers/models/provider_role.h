#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <span>

namespace korvan {

// What a provider does for the company; stored as the member's name in the roles array.
enum class ProviderRole {
    landline,
    mobile,
    energy,
    insurance,
    financing,
    entertainment,
    telepass,
    repairCenter,
    partsSupplier,
    merchandiseSupplier,
};

// All members in their display order.
[[nodiscard]] std::span<const ProviderRole> allProviderRoles();
[[nodiscard]] QString providerRoleName(ProviderRole role);
[[nodiscard]] QString providerRoleLabel(ProviderRole role);
[[nodiscard]] QColor providerRoleColor(ProviderRole role);
// None when no member has that name: the caller drops the text.
[[nodiscard]] std::optional<ProviderRole> providerRoleFromString(const std::optional<QString> &text);

} // namespace korvan
