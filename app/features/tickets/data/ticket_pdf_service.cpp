/*
 * Turns a ticket into its receipt or its label, either as PDF bytes or as a page sent to a
 * printer. The four methods follow one path: ask the company source, choose the page size, then
 * give a painting callback to the shared page helper. The PDF and the printed paper of a document
 * go through the same paint function, so a change there shows in both.
 */
#include "features/tickets/data/ticket_pdf_service.h"

#include "core/printing/pdf_pages.h"
#include "features/company/models/company_model.h"
#include "features/tickets/data/ticket_pdf_label.h"
#include "features/tickets/data/ticket_pdf_receipt.h"
#include "features/tickets/data/ticket_pdf_texts.h"
#include "features/tickets/models/ticket_model.h"

namespace korvan {

TicketPdfService::TicketPdfService(std::function<CompanyModel()> company) : m_company(std::move(company)) {}

QByteArray TicketPdfService::generateTicketReceipt(const TicketModel &ticket) const
{
    // One snapshot serves the whole page; the painting callback refers to this local.
    const CompanyModel company = m_company();
    return renderPdfPage(ticketReceiptPage(), ticket_pdf::jobName(ticket),
                         [&](QPainter &painter) { paintTicketReceipt(painter, company, ticket); });
}

QByteArray TicketPdfService::generateLabelPdf(const TicketModel &ticket) const
{
    // Derived once, so the page size and the label painted on it agree.
    const LabelStock stock = ticketLabelStock(m_company());
    return renderPdfPage(stock.pageSize(), ticket_pdf::jobName(ticket),
                         [&](QPainter &painter) { paintTicketLabel(painter, stock, ticket); });
}

bool TicketPdfService::printReceipt(Printer &printer, const TicketModel &ticket) const
{
    const CompanyModel company = m_company();
    return printOnOwnPage(printer, ticketReceiptPage(), ticket_pdf::jobName(ticket),
                          [&](QPainter &painter) { paintTicketReceipt(painter, company, ticket); });
}

bool TicketPdfService::printLabel(Printer &printer, const TicketModel &ticket) const
{
    const LabelStock stock = ticketLabelStock(m_company());
    return printOnOwnPage(printer, stock.pageSize(), ticket_pdf::jobName(ticket),
                          [&](QPainter &painter) { paintTicketLabel(painter, stock, ticket); });
}

} // namespace korvan
