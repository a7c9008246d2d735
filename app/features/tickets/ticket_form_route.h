#pragma once

#include "core/routes/app_router.h"

namespace korvan {

// The ticket form at /tickets/form/:id ("new" for a new ticket). Its extra is the ticket when the caller
// has it, or the acting member (NewRecordExtra) for a new one. The route makes the page's ticket holder,
// files holder and timeline holder, reloads the customers and models the pickers offer, and lends the
// ticket holder to the workbench it opens.
[[nodiscard]] RoutePage ticketFormPage(AppRouter &router, const RouteState &state, QWidget *parent);

} // namespace korvan
