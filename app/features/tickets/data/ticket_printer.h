#pragma once

#include "features/tickets/models/ticket_model.h"

namespace korvan {

// Builds a ticket's papers and hands each to the computer's print dialog under the job name
// "Ricevuta_<reference>.pdf". A failure is only logged: the screens that print show nothing of it.
class TicketPrinter
{
public:
    virtual ~TicketPrinter() = default;
    // The A4 repair receipt: the customer's half and the store's signed copy.
    virtual void printReceipt(const TicketModel &ticket) = 0;
    // The label in the company's label format.
    virtual void printLabel(const TicketModel &ticket) = 0;
};

} // namespace korvan
