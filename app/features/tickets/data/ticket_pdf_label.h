#pragma once

#include "core/printing/label_stock.h"

class QPainter;

namespace korvan {

struct CompanyModel;
struct TicketModel;

// The company's label stock, 62 × 29 mm when it set none.
[[nodiscard]] LabelStock ticketLabelStock(const CompanyModel &company);

// Paints the device label over the painter's page, which has the stock's size: the reference, the customer and
// the date at the left, the QR code of the ticket at the right.
void paintTicketLabel(QPainter &painter, const LabelStock &stock, const TicketModel &ticket);

} // namespace korvan
