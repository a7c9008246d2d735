#include "features/customer_orders/data/customer_order_label_pdf_service.h"

#include "features/customer_orders/data/order_label_painter.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace korvan {

namespace {

// Fine enough that text and code edges land within a hundredth of a point.
constexpr int kPdfResolution = 7200;

// The label's own page and no printer margins: the content keeps its own 2 mm. Qt writes a PDF page box in
// whole points, so a saved label is up to half a point (0.18 mm) off the stock: far below a label feed's play.
QPageLayout labelLayout(const OrderLabelStock &stock)
{
    return QPageLayout(stock.pageSize(), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
}

} // namespace

CustomerOrderLabelPdfService::CustomerOrderLabelPdfService(std::function<OrderLabelStock()> stock)
    : m_stock(std::move(stock))
{}

QByteArray CustomerOrderLabelPdfService::generateOrderLabelPdf(const OrderLabelContent &label) const
{
    const OrderLabelStock stock = m_stock();
    QByteArray document;
    QBuffer buffer(&document);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(labelLayout(stock));
        writer.setTitle(label.printJobName());
        writer.setCreator(QStringLiteral("KORVAN Gestionale"));
        QPainter painter(&writer);
        paintOrderLabel(painter, stock, label);
    }
    return document;
}

bool CustomerOrderLabelPdfService::printOrderLabel(QPrinter &printer, const OrderLabelContent &label) const
{
    const OrderLabelStock stock = m_stock();
    printer.setDocName(label.printJobName());
    printer.setFullPage(true);
    if (!printer.setPageLayout(labelLayout(stock)))
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    paintOrderLabel(painter, stock, label);
    return painter.end();
}

} // namespace korvan
