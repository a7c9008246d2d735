#pragma once

#include "features/tickets/models/ticket_model.h"

class QWidget;

namespace korvan {

// What the ticket form prints a saved ticket with: the A4 repair receipt (the customer's half and the store's
// signed copy) and the label in the company's label format, each under the job name "Ricevuta_<reference>.pdf".
// True when the document went to the printer; a failure is only logged, the screens show nothing of it.
class TicketPrinter
{
public:
    virtual ~TicketPrinter() = default;
    virtual bool printReceipt(const TicketModel &ticket, QWidget *parent) = 0;
    virtual bool printLabel(const TicketModel &ticket, QWidget *parent) = 0;
};

} // namespace korvan
