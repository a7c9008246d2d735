#pragma once

#include "core/blocs/cubit.h"
#include "features/operations/models/operation_detail_model.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace korvan {

struct OperationDetailsFormState
{
    OperationDetailModel detail;
    // The line's position in the editor's list; none for a new line.
    std::optional<int> index;

    bool operator==(const OperationDetailsFormState &) const = default;
};

// The one line the sheet creates or changes. A new line starts as a mobile line with the store's provider
// for it already chosen.
class OperationDetailsFormCubit final : public Cubit<OperationDetailsFormState>
{
    Q_OBJECT
public:
    static inline const QString kDefaultEnergySubType = QStringLiteral("Luce");

    OperationDetailsFormCubit(const std::vector<ProviderModel> &providers, std::optional<QString> defaultProviderId,
                              std::optional<int> index, std::optional<OperationDetailModel> existing,
                              QObject *parent = nullptr);

    // The type with its defaults: the store's default provider when it serves the type and is active, else
    // the first active one that does (none found keeps the line's provider), "Luce" for energy, and the
    // quantity kept only for the types counted in units.
    void setTypeWithSmartDefaults(const std::vector<ProviderModel> &providers,
                                  const std::optional<QString> &defaultProviderId, OperationType type);
    void setProvider(const ProviderModel &provider);
    // Changes the line; a quantity below one becomes one.
    void edit(const std::function<void(OperationDetailModel &)> &change);
    template<typename Field>
    void set(Field OperationDetailModel::*member, std::type_identity_t<Field> value)
    {
        edit([&](OperationDetailModel &line) { line.*member = std::move(value); });
    }
};

// Whether a line of this type counts several units (its quantity survives a change of type).
[[nodiscard]] bool operationTypeCountsUnits(OperationType type);

} // namespace korvan
