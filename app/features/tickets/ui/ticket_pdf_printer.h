#pragma once

#include "features/tickets/ui/ticket_printer.h"

#include <memory>

class QWidget;

namespace korvan {

class PrintTarget;
class TicketPdfService;

// Where the ticket form sends a saved ticket's receipt and label: the system print dialog, or a PDF file when
// the program runs scripted (KORVAN_TICKET_PRINT_FILE names the file, each print replacing the last).
// A ticket without id prints nothing: its QR code would carry nothing.
class TicketPdfPrinter final : public TicketPrinter
{
public:
    TicketPdfPrinter(std::shared_ptr<const TicketPdfService> documents, std::shared_ptr<PrintTarget> target);

    // True when the document went to the printer; false for a ticket without id, a cancelled dialog or a refusal.
    bool printReceipt(const TicketModel &ticket, QWidget *parent = nullptr) override;
    bool printLabel(const TicketModel &ticket, QWidget *parent = nullptr) override;

    // The file target when KORVAN_TICKET_PRINT_FILE is set, else the print dialog.
    [[nodiscard]] static std::shared_ptr<TicketPdfPrinter>
    forThisRun(std::shared_ptr<const TicketPdfService> documents);

private:
    std::shared_ptr<const TicketPdfService> m_documents;
    std::shared_ptr<PrintTarget> m_target;
};

} // namespace korvan
