#pragma once

#include <QPageSize>

class QPainter;

namespace korvan {

struct CompanyModel;
struct TicketModel;

// The repair receipt is one A4 page.
[[nodiscard]] QPageSize ticketReceiptPage();

// Paints the A4 receipt over the painter's page, cut in two: the customer's receipt above, the store's copy the
// customer signs below.
void paintTicketReceipt(QPainter &painter, const CompanyModel &company, const TicketModel &ticket);

} // namespace korvan
