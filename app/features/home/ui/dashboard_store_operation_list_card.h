#pragma once

#include "features/home/ui/dashboard_card_frame.h"

#include <memory>

namespace korvan {

class AppRouter;
class DashboardStoreOperationListCubit;
struct OperationModel;

// "Ultime Operazioni": the holder's operations, one row each opening the operation's editor; elsewhere
// the operation list.
class DashboardStoreOperationListCard final : public DashboardCardFrame
{
    Q_OBJECT
public:
    DashboardStoreOperationListCard(AppRouter &router, std::shared_ptr<DashboardStoreOperationListCubit> holder,
                                    QWidget *parent = nullptr);

private:
    void render();
    [[nodiscard]] QWidget *operationRow(const OperationModel &operation, QWidget *parent);

    AppRouter &m_router;
    std::shared_ptr<DashboardStoreOperationListCubit> m_holder;
};

// Opens an operation in its editor, as a row of the dashboard's cards does.
void openOperation(AppRouter &router, const OperationModel &operation);

} // namespace korvan
