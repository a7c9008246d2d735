/*
 * Decides from a provider's roles whether it can serve a category of operation line; the roles are
 * only read, and one fitting role is enough.
 */
#include "features/operations/models/provider_compatibility.h"

namespace korvan {

namespace ProviderCompatibility {

bool supportsOperationType(const ProviderModel &provider, OperationType type)
{
    const auto has = [&provider](ProviderRole role) { return provider.roles.contains(role); };
    // There is no default case, so the compiler can point out a category added to the enum but not
    // placed here; until then it would reach the final false.
    switch (type) {
    case OperationType::al:
    case OperationType::mnp:
    case OperationType::cb:
    case OperationType::upselling:
        return has(ProviderRole::mobile);
    case OperationType::nip:
    case OperationType::fwa:
        return has(ProviderRole::landline);
    // Either role will do: a provider with mobile alone passes, and so does one with landline
    // alone.
    case OperationType::unica:
    case OperationType::business:
        return has(ProviderRole::landline) || has(ProviderRole::mobile);
    case OperationType::energy:
        return has(ProviderRole::energy);
    case OperationType::fin:
        return has(ProviderRole::financing);
    case OperationType::entertainment:
        return has(ProviderRole::entertainment);
    case OperationType::telepass:
        return has(ProviderRole::telepass);
    case OperationType::ricontatto:
    case OperationType::altro:
        return true;
    }
    return false;
}

} // namespace ProviderCompatibility

} // namespace korvan
