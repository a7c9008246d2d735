#pragma once

#include "core/blocs/live_list_cubit.h"
#include "features/operations/models/operation_model.h"

#include <memory>
#include <optional>

namespace korvan {

class OperationsRepository;

using DashboardStoreOperationListState = ListState<OperationModel>;

// "Ultime Operazioni": the first page of the store's operations flagged for the dashboard (with those of
// no store), newest first, read again at every change the operations repository announces and every 30 s.
// The ids are those of the session when the home page was opened.
class DashboardStoreOperationListCubit final : public LiveListCubit<OperationModel>
{
public:
    static constexpr int kPageSize = 20;

    using LiveListCubit::LiveListCubit;

    // Without a company or a store nothing is read and the state stays as it is.
    [[nodiscard]] static Sources over(std::shared_ptr<OperationsRepository> repository,
                                      std::optional<QString> companyId, std::optional<QString> storeId);
};

// What the operation cards share: reading again at every change the repository announces and every
// 30 s, loading and success forgetting the last error. The caller adds the read.
[[nodiscard]] LiveListSources<OperationModel> operationCardSources(std::shared_ptr<OperationsRepository> repository);

} // namespace korvan
