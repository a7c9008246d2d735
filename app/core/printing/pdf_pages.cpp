#include "core/printing/pdf_pages.h"

#include "core/printing/printer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace korvan {

namespace {

// Fine enough that text and code edges land within a hundredth of a point.
constexpr int kPdfResolution = 7200;

// Qt writes a PDF page box in whole points, so a saved page is up to half a point (0.18 mm) off its size: far
// below a label feed's play.
QPageLayout ownLayout(const QPageSize &page)
{
    return QPageLayout(page, QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
}

} // namespace

QByteArray renderPdfPage(const QPageSize &page, const QString &title, const PagePainter &paint)
{
    QByteArray document;
    QBuffer buffer(&document);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(ownLayout(page));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("KORVAN Gestionale"));
        QPainter painter(&writer);
        paint(painter);
    }
    return document;
}

bool printOnOwnPage(Printer &printer, const QPageSize &page, const QString &jobName, const PagePainter &paint)
{
    printer.setDocName(jobName);
    printer.setFullPage(true);
    if (!printer.pages().setPageLayout(ownLayout(page)))
        return false;
    QPainter painter;
    if (!painter.begin(&printer.pages()))
        return false;
    paint(painter);
    return painter.end();
}

} // namespace korvan
