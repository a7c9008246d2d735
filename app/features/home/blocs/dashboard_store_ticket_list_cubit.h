#pragma once

#include "core/blocs/live_list_cubit.h"
#include "features/tickets/models/ticket_model.h"

#include <memory>
#include <optional>

namespace korvan {

class TicketRepository;

using DashboardStoreTicketListState = ListState<TicketModel>;

// "Ticket recenti": the store's ten newest tickets (with those of no store), read again at every change
// the ticket repository announces, at every delivery of the store's realtime ticket feed (its rows are
// not used) and every 30 s.
class DashboardStoreTicketListCubit final : public LiveListCubit<TicketModel>
{
public:
    using LiveListCubit::LiveListCubit;

    // Without a company nothing is read; without a store the company's tickets are read and no realtime
    // feed is opened.
    [[nodiscard]] static Sources over(std::shared_ptr<TicketRepository> repository, std::optional<QString> companyId,
                                      std::optional<QString> storeId);
};

} // namespace korvan
