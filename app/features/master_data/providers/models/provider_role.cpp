/*
 * Keeps one table with the stored name, the Italian label and the colour of each ProviderRole, and
 * answers the lookups from it. From a role to its texts and colour the enum value is the index
 * into the table; from a stored name back to a role the rows are searched. The display order is
 * derived from the same table at compile time.
 */
#include "features/master_data/providers/models/provider_role.h"

#include <array>

namespace korvan {

namespace {

struct RoleInfo
{
    ProviderRole role;
    const char *name;
    const char *label;
    QRgb colour;
};

// Row i must describe the enumerator with value i, since info() doesn't compare the role: energy
// has the value 2 and is read from kRoles[2]. A new or moved member needs the same change here and
// in the enum.
constexpr std::array<RoleInfo, 10> kRoles{{
    {ProviderRole::landline, "landline", "Fisso", 0xFF2196F3},
    {ProviderRole::mobile, "mobile", "Mobile", 0xFF4CAF50},
    {ProviderRole::energy, "energy", "Energia", 0xFFFF9800},
    {ProviderRole::insurance, "insurance", "Assicurazioni", 0xFF9C27B0},
    {ProviderRole::financing, "financing", "Finanziamenti", 0xFF009688},
    {ProviderRole::entertainment, "entertainment", "Intrattenimento", 0xFFF44336},
    {ProviderRole::telepass, "telepass", "Telepass", 0xFFFFC107},
    {ProviderRole::repairCenter, "repairCenter", "Centro Riparazioni", 0xFF00BCD4},
    {ProviderRole::partsSupplier, "partsSupplier", "Fornitore Ricambi", 0xFF3F51B5},
    {ProviderRole::merchandiseSupplier, "merchandiseSupplier", "Fornitore Merce", 0xFF795548},
}};

constexpr std::array<ProviderRole, 10> kOrder = [] {
    std::array<ProviderRole, 10> order{};
    for (std::size_t i = 0; i < kRoles.size(); ++i)
        order[i] = kRoles[i].role;
    return order;
}();

const RoleInfo &info(ProviderRole role)
{
    return kRoles[static_cast<std::size_t>(role)];
}

} // namespace

std::span<const ProviderRole> allProviderRoles()
{
    return kOrder;
}

QString providerRoleName(ProviderRole role)
{
    return QString::fromLatin1(info(role).name);
}

QString providerRoleLabel(ProviderRole role)
{
    return QString::fromUtf8(info(role).label);
}

QColor providerRoleColor(ProviderRole role)
{
    return QColor::fromRgba(info(role).colour);
}

// The match is exact and case-sensitive: "mobile" gives a role, "Mobile" gives none, and so does a
// missing text.
std::optional<ProviderRole> providerRoleFromString(const std::optional<QString> &text)
{
    if (text)
        for (const RoleInfo &entry : kRoles)
            if (*text == QLatin1String(entry.name))
                return entry.role;
    return std::nullopt;
}

} // namespace korvan
