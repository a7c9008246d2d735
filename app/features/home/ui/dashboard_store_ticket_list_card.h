#pragma once

#include "features/home/ui/dashboard_card_frame.h"

#include <memory>

namespace korvan {

class AppRouter;
class DashboardStoreTicketListCubit;
struct TicketModel;

// "Ticket recenti": the holder's tickets, each marked by its status colour alone, one row each opening
// the ticket's form; elsewhere the ticket list.
class DashboardStoreTicketListCard final : public DashboardCardFrame
{
    Q_OBJECT
public:
    DashboardStoreTicketListCard(AppRouter &router, std::shared_ptr<DashboardStoreTicketListCubit> holder,
                                 QWidget *parent = nullptr);

private:
    void render();
    [[nodiscard]] QWidget *ticketRow(const TicketModel &ticket, QWidget *parent);

    AppRouter &m_router;
    std::shared_ptr<DashboardStoreTicketListCubit> m_holder;
};

} // namespace korvan
