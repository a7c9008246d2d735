/*
 * Turns a label into a PDF page or a print job, with one painter function behind both so that they
 * look alike.
 */
#include "features/customer_orders/data/customer_order_label_pdf_service.h"

#include "core/printing/pdf_pages.h"
#include "features/customer_orders/data/order_label_painter.h"

namespace korvan {

CustomerOrderLabelPdfService::CustomerOrderLabelPdfService(std::function<OrderLabelStock()> stock)
    : m_stock(std::move(stock))
{
}

QByteArray CustomerOrderLabelPdfService::generateOrderLabelPdf(const OrderLabelContent &label) const
{
    // Asked once per call, so the page size and the drawing use the same stock even if the
    // settings change.
    const OrderLabelStock stock = m_stock();
    return renderPdfPage(stock.pageSize(), label.printJobName(),
                         [&](QPainter &painter) { paintOrderLabel(painter, stock, label); });
}

bool CustomerOrderLabelPdfService::printOrderLabel(Printer &printer, const OrderLabelContent &label) const
{
    // Read once here too, for the page size and the painter alike.
    const OrderLabelStock stock = m_stock();
    return printOnOwnPage(printer, stock.pageSize(), label.printJobName(),
                          [&](QPainter &painter) { paintOrderLabel(painter, stock, label); });
}

} // namespace korvan
