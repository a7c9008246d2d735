/*
 * Keeps the draft of one operation line while it is edited. Every change copies the current line,
 * alters the copy and emits it with the same index, so listeners receive whole states. Choosing a
 * type also picks a provider that serves it and resets what does not carry over, while the other
 * edits pass through edit(), which guards the quantity.
 */
#include "features/operations/blocs/operation_details_form_cubit.h"

#include "features/operations/models/provider_compatibility.h"

#include <algorithm>

namespace korvan {

namespace {

OperationDetailModel blankLine()
{
    OperationDetailModel line;
    line.quantity = 1;
    return line;
}

// The result points into the given vector and is valid only as long as that vector is unchanged;
// it is null when no active provider serves the type. A default provider that is inactive or does
// not serve the type is passed over in favour of the first match in list order.
const ProviderModel *preselected(const std::vector<ProviderModel> &providers,
                                 const std::optional<QString> &defaultProviderId, OperationType type)
{
    const auto serves = [type](const ProviderModel &provider) {
        return provider.isActive && ProviderCompatibility::supportsOperationType(provider, type);
    };
    if (defaultProviderId) {
        for (const ProviderModel &provider : providers)
            if (provider.id == defaultProviderId && serves(provider))
                return &provider;
    }
    const auto first = std::find_if(providers.begin(), providers.end(), serves);
    return first == providers.end() ? nullptr : &*first;
}

} // namespace

bool operationTypeCountsUnits(OperationType type)
{
    return type == OperationType::entertainment || type == OperationType::unica;
}

OperationDetailsFormCubit::OperationDetailsFormCubit(const std::vector<ProviderModel> &providers,
                                                     std::optional<QString> defaultProviderId, std::optional<int> index,
                                                     std::optional<OperationDetailModel> existing, QObject *parent)
    : Cubit<OperationDetailsFormState>({.detail = existing.value_or(blankLine()), .index = index}, parent)
{
    // An existing line keeps its type, provider and quantity as they were; only a new one gets the
    // defaults.
    if (!existing)
        setTypeWithSmartDefaults(providers, defaultProviderId, OperationType::al);
}

void OperationDetailsFormCubit::setTypeWithSmartDefaults(const std::vector<ProviderModel> &providers,
                                                         const std::optional<QString> &defaultProviderId,
                                                         OperationType type)
{
    OperationDetailModel line = state().detail;
    line.type = type;
    if (type == OperationType::energy)
        line.subType = kDefaultEnergySubType;
    // With a quantity of 3, changing from entertainment to unica keeps the 3, while changing to al
    // brings it back to 1.
    if (!operationTypeCountsUnits(type))
        line.quantity = 1;
    if (const ProviderModel *provider = preselected(providers, defaultProviderId, type)) {
        line.provider = *provider;
        line.providerId = provider->id;
    }
    emitState({.detail = std::move(line), .index = state().index});
}

void OperationDetailsFormCubit::setProvider(const ProviderModel &provider)
{
    OperationDetailModel line = state().detail;
    line.provider = provider;
    line.providerId = provider.id;
    emitState({.detail = std::move(line), .index = state().index});
}

void OperationDetailsFormCubit::edit(const std::function<void(OperationDetailModel &)> &change)
{
    OperationDetailModel line = state().detail;
    change(line);
    // The lower bound applies only when the change touched the quantity: 5 changed to -2 becomes
    // 1, but a line that already holds 0 keeps it when another field is edited.
    if (line.quantity != state().detail.quantity)
        line.quantity = std::max(line.quantity, 1);
    emitState({.detail = std::move(line), .index = state().index});
}

} // namespace korvan
