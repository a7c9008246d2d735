#pragma once

#include <QByteArray>

#include <functional>

namespace korvan {

class Printer;

struct CompanyModel;
struct TicketModel;

// Lays out a saved ticket's A4 repair receipt and its device label as vector PDF pages in Roboto, each with a
// QR code of the ticket's id. It keeps no state: the company is asked at every call, so its name, its
// conditions and its label stock are those it has at that moment. The unlock codes are never printed.
class TicketPdfService final
{
public:
    explicit TicketPdfService(std::function<CompanyModel()> company);

    // One A4 page: the customer's receipt above the cut, the store's copy with the conditions to sign below.
    [[nodiscard]] QByteArray generateTicketReceipt(const TicketModel &ticket) const;
    // One page at the company's label size.
    [[nodiscard]] QByteArray generateLabelPdf(const TicketModel &ticket) const;

    // Print on a printer the print dialog has set up, at the document's own page size whatever format the
    // dialog proposed; the job is "Ricevuta_<reference>.pdf" for both. False when the printer refuses the page.
    bool printReceipt(Printer &printer, const TicketModel &ticket) const;
    bool printLabel(Printer &printer, const TicketModel &ticket) const;

private:
    std::function<CompanyModel()> m_company;
};

} // namespace korvan
