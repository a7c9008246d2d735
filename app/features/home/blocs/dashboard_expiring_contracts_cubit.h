#pragma once

#include "core/blocs/live_list_cubit.h"
#include "features/operations/models/operation_model.h"

#include <memory>
#include <optional>

namespace korvan {

class OperationsRepository;

using DashboardExpiringContractsState = ListState<OperationModel>;

// "Contratti in scadenza": the recent operations with an expiring line, soonest expiry first, read again
// at every change the operations repository announces and every 30 s. A failed read keeps the list shown
// and becomes the failure state, never an empty list.
class DashboardExpiringContractsCubit final : public LiveListCubit<OperationModel>
{
public:
    using LiveListCubit::LiveListCubit;

    // Without a company nothing is read and the state stays as it is.
    [[nodiscard]] static Sources over(std::shared_ptr<OperationsRepository> repository,
                                      std::optional<QString> companyId, std::optional<QString> storeId);
};

} // namespace korvan
