#pragma once

#include <QString>

namespace korvan {

struct CompanyModel;
struct TicketModel;

// What the repair receipt and the ticket label print of a ticket. The unlock codes are not among them.
namespace ticket_pdf {

// The creation date as the store saw it, "2025-03-05"; empty for a ticket whose row was not read back yet.
[[nodiscard]] QString creationDate(const TicketModel &ticket);
// The print job of the receipt and of the label alike: "Ricevuta_" and the reference number, ".pdf".
[[nodiscard]] QString jobName(const TicketModel &ticket);
// What the QR codes carry: the ticket's id.
[[nodiscard]] QString qrText(const TicketModel &ticket);
// The repair conditions the customer signs on the store's copy, a standard sentence when the company wrote none.
[[nodiscard]] QString disclaimer(const CompanyModel &company);

} // namespace ticket_pdf

} // namespace korvan
