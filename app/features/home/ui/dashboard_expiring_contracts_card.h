#pragma once

#include "features/home/ui/dashboard_card_frame.h"

#include <memory>

namespace korvan {

class AppRouter;
class Clock;
class DashboardExpiringContractsCubit;
struct OperationModel;

// "Contratti in scadenza": one row per operation with the customer, how far its earliest expiry is and
// its expiring lines; a row opens the operation's editor, the rest of the card the operation list.
class DashboardExpiringContractsCard final : public DashboardCardFrame
{
    Q_OBJECT
public:
    DashboardExpiringContractsCard(AppRouter &router, std::shared_ptr<DashboardExpiringContractsCubit> holder,
                                   std::shared_ptr<Clock> clock, QWidget *parent = nullptr);

private:
    void render();
    [[nodiscard]] QWidget *contractRow(const OperationModel &operation, QWidget *parent);

    AppRouter &m_router;
    std::shared_ptr<DashboardExpiringContractsCubit> m_holder;
    std::shared_ptr<Clock> m_clock;
};

} // namespace korvan
