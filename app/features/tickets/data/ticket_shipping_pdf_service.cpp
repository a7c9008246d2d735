/*
 * Lays out a transport document for a list of tickets on A4 pages and writes it to a PDF buffer or
 * a printer. The device gets its resolution and page layout first, because the layout takes its
 * size and its text measures from that device when it is constructed. Construction measures the
 * header, the footer and the rows and fixes the page breaks. Painting then runs the same routines
 * with a real painter, so the heights drawn agree with the heights measured.
 */
#include "features/tickets/data/ticket_shipping_pdf_service.h"

#include "core/printing/printer.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <array>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Lengths are PDF points: the writer works at 72 dots per inch, so one unit is one point.
constexpr int kPointsPerInch = 72;
// A4 is 595 by 842 points, so this margin on each side leaves 531 by 778 to draw on.
constexpr double kMargin = 32;
constexpr double kBodySize = 12;
constexpr double kSmallSize = 10;
constexpr double kSenderSize = 16;
constexpr double kTitleSize = 18;
constexpr double kBoxPadding = 8;
constexpr double kBoxRadius = 4;
constexpr double kCellPadding = 5;
constexpr double kQuantityWidth = 45;
constexpr double kSignatureGap = 40;
constexpr double kSignatureLine = 120;
// Shares of the width left beside the quantity column, not lengths: three parts for the product to
// four for the defect.
constexpr int kProductParts = 3;
constexpr int kDefectParts = 4;
const QColor kRecipientGrey(0x61, 0x61, 0x61);
const QColor kHeaderRowColour(0x37, 0x47, 0x4F);
const QColor kPageNumberGrey(0x9E, 0x9E, 0x9E);

// Debian's fonts-liberation: the same widths as Helvetica, so the paper looks as the standard font would.
constexpr auto kLiberationFolder = "/usr/share/fonts/truetype/liberation";

QString helveticaFamily()
{
    // Runs once, at the first use, and needs the GUI application to exist because it asks the font
    // database. The files are loaded when the system does not already list the family. The name is
    // returned even if loading fails, and Qt then substitutes another font.
    static const QString family = [] {
        const QString name = u"Liberation Sans"_s;
        if (!QFontDatabase::families().contains(name)) {
            const QDir folder(QString::fromLatin1(kLiberationFolder));
            QFontDatabase::addApplicationFont(folder.filePath(u"LiberationSans-Regular.ttf"_s));
            QFontDatabase::addApplicationFont(folder.filePath(u"LiberationSans-Bold.ttf"_s));
        }
        return name;
    }();
    return family;
}

QFont textFont(double points, bool bold = false)
{
    QFont font(helveticaFamily());
    font.setPointSizeF(points);
    font.setBold(bold);
    // Hinting fits glyphs to the pixel grid, which is coarse at 72 dots per inch; without it the
    // widths stay close to the font's true ones and so do the line breaks.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void setUpPages(QPagedPaintDevice &pages)
{
    pages.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                    QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point));
}

void setUpPages(QPdfWriter &writer)
{
    // QPdfWriter starts at 1200 dots per inch, where a signature line of 120 units would be just
    // 7.2 points long.
    writer.setResolution(kPointsPerInch);
    // The cast selects the overload above; without it this function would call itself without end.
    setUpPages(static_cast<QPagedPaintDevice &>(writer));
    writer.setCreator(u"Korvan"_s);
}

// A piece of text as laid out on a line: its font, colour and width.
struct Run
{
    // Runs are written as braced lists, so the order of the fields matters. A text alone gives
    // black body text, and a colour can be given only after a font.
    QString text;
    QFont font = textFont(kBodySize);
    QColor colour = Qt::black;
};

// The layout of the whole document, measured on the writer, then painted page by page.
class DdtLayout
{
public:
    // Keeps a reference to the content and a pointer to the device, so both must outlive the
    // layout.
    DdtLayout(const DdtContent &content, QPaintDevice *device) : m_content(content), m_device(device)
    {
        const QRectF page = QRectF(0, 0, device->width(), device->height());
        m_width = page.width();
        m_height = page.height();
        const double free = m_width - kQuantityWidth;
        // With a width of 531, 486 points remain beside the quantity column: about 208 for the
        // product and 278 for the defect.
        m_columns = {free * kProductParts / (kProductParts + kDefectParts),
                     free * kDefectParts / (kProductParts + kDefectParts), kQuantityWidth};
        // A null painter makes these routines measure without drawing. The footer is measured as
        // page 1 of 1 because the count is not known yet; the page line has the full width to
        // itself, so larger numbers do not add to its height.
        m_headerHeight = paintHeader(nullptr);
        m_footerHeight = paintFooter(nullptr, 1, 1);
        m_headerRowHeight = rowHeight(headerCells(), true);
        // Has to come last, since it needs the column widths and all three heights above.
        paginate();
    }

    [[nodiscard]] int pages() const { return static_cast<int>(m_pageStarts.size()); }

    // False when the device refuses the painter or a new page.
    bool paint(QPagedPaintDevice &device) const
    {
        QPainter painter;
        if (!painter.begin(&device))
            return false;
        for (int page = 0; page < pages(); ++page) {
            // Beginning the painter already opens the first page, so a new one is requested from
            // the second onwards.
            if (page > 0 && !device.newPage())
                return false;
            paintHeader(&painter);
            double y = m_headerHeight;
            y += paintRow(&painter, y, headerCells(), true);
            // A page's rows end where the next page's begin, or at the end of the list on the last
            // page. With starts 0 and 12 and 20 tickets, the pages hold rows 0 to 11 and 12 to 19.
            const std::size_t end = page + 1 < pages() ? m_pageStarts[page + 1] : m_rowHeights.size();
            for (std::size_t row = m_pageStarts[page]; row < end; ++row)
                y += paintRow(&painter, y, ticketCells(m_content.tickets[row]), false);
            // The footer draws from its own zero, so the origin moves to the foot of the page
            // however few rows there are. Restoring it puts the next header back at the top.
            painter.save();
            painter.translate(0, m_height - m_footerHeight);
            paintFooter(&painter, page + 1, pages());
            painter.restore();
        }
        return painter.end();
    }

private:
    using Cells = std::array<QString, 3>;

    [[nodiscard]] static Cells headerCells() { return {u"Prodotto"_s, u"Difetto"_s, u"Q.tà"_s}; }

    [[nodiscard]] static Cells ticketCells(const TicketModel &ticket)
    {
        const QString model = ticket.targetModelName.value_or(QString());
        const QString reference = ticket.referenceId.value_or(QString());
        // One row per ticket, hence the fixed quantity. Absent and empty values are treated alike:
        // with neither known, the cell reads "Modello sconosciuto - Rif. Ticket Sconosciuto".
        return {(model.isEmpty() ? u"Modello sconosciuto"_s : model) + u" - Rif. Ticket "_s +
                    (reference.isEmpty() ? u"Sconosciuto"_s : reference),
                ticket.request, u"1"_s};
    }

    // Rows go on a page while they fit between the header row and the footer; a row taller than a whole
    // page still gets a page of its own rather than none.
    void paginate()
    {
        // The column titles are repeated on each page, so their row is taken off the room as well.
        const double room = m_height - m_headerHeight - m_footerHeight - m_headerRowHeight;
        // Starting with row 0 gives a document without tickets one page, with the header and the
        // footer.
        m_pageStarts = {0};
        double used = 0;
        for (std::size_t row = 0; row < m_content.tickets.size(); ++row) {
            const double height = rowHeight(ticketCells(m_content.tickets[row]), false);
            m_rowHeights.push_back(height);
            // With room for 500 points and rows of 200, 200 and 150, the third would reach 550, so
            // the starts become 0 and 2.
            if (used > 0 && used + height > room) {
                m_pageStarts.push_back(row);
                used = 0;
            }
            used += height;
        }
    }

    // The device is passed so that text is measured at its resolution rather than the screen's.
    [[nodiscard]] QFontMetricsF metrics(const QFont &font) const { return QFontMetricsF(font, m_device); }

    [[nodiscard]] double lineHeight(const QFont &font) const { return metrics(font).height(); }

    [[nodiscard]] double wrappedHeight(const QString &text, const QFont &font, double width) const
    {
        // The huge height leaves the text free to grow downwards, so just the width decides where
        // it wraps. Both callers raise the result to at least one line, which covers empty text.
        return metrics(font).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    }

    // Draws the text at the top of the given width, wrapped; answers the height it took.
    double textBlock(QPainter *painter, double x, double y, double width, const Run &run,
                     Qt::Alignment align = Qt::AlignLeft) const
    {
        // An empty field still takes one line, so the blocks below it keep their place.
        const double height = std::max(wrappedHeight(run.text, run.font, width), lineHeight(run.font));
        if (painter) {
            painter->setFont(run.font);
            painter->setPen(run.colour);
            painter->drawText(QRectF(x, y, width, height), int(align | Qt::AlignTop) | Qt::TextWordWrap, run.text);
        }
        return height;
    }

    // Items with equal room before, between and after them, on one line; answers the line's height.
    double spreadEvenly(QPainter *painter, double y, const std::vector<Run> &runs) const
    {
        // Two passes are needed, because the gap depends on the total width. Three items taking
        // 331 of 531 points leave 200, shared as four gaps of 50, and the first item starts at 50.
        double total = 0;
        double height = 0;
        for (const Run &run : runs) {
            total += metrics(run.font).horizontalAdvance(run.text);
            height = std::max(height, lineHeight(run.font));
        }
        // Never negative, so items too wide for the line follow one another instead of
        // overlapping.
        const double gap = std::max(0.0, (m_width - total) / double(runs.size() + 1));
        double x = gap;
        for (const Run &run : runs) {
            const double width = metrics(run.font).horizontalAdvance(run.text);
            if (painter) {
                painter->setFont(run.font);
                painter->setPen(run.colour);
                // Drawing at a point places the baseline there, so the ascent is added to keep the
                // top of the text at y.
                painter->drawText(QPointF(x, y + metrics(run.font).ascent()), run.text);
            }
            x += width + gap;
        }
        return height;
    }

    // The sender on the left and the recipient on the right run down independently, each with its
    // own height. The answer includes the space before the table, and paint uses it as the top of
    // the first row.
    double paintHeader(QPainter *painter) const
    {
        const CompanyModel &company = m_content.company;
        const double half = m_width / 2;
        double left = 0;
        left += textBlock(painter, 0, left, half, {company.name, textFont(kSenderSize, true)});
        left += textBlock(painter, 0, left, half, {company.address});
        left += textBlock(painter, 0, left, half,
                          {company.city + u" ("_s + company.province + u") - "_s + company.zipCode});
        left += textBlock(painter, 0, left, half, {u"P.IVA: "_s + company.vatId});

        const ProviderLocationModel &location = m_content.location;
        const double inner = half - 2 * kBoxPadding;
        const double x = half + kBoxPadding;
        double right = kBoxPadding;
        right += textBlock(painter, x, right, inner, {u"DESTINATARIO:"_s, textFont(kSmallSize), kRecipientGrey});
        right += textBlock(painter, x, right, inner, {m_content.repairCenter.name, textFont(kBodySize, true)});
        right += 4;
        right += textBlock(painter, x, right, inner, {u"Destinazione merce:"_s});
        right += textBlock(painter, x, right, inner, {location.address});
        right += textBlock(painter, x, right, inner,
                           {location.zipCode + u' ' + location.city + u" ("_s + location.province + u')'});
        right += kBoxPadding;
        // The frame comes after its texts because its height is known only now, and it has no fill
        // so that it does not cover them.
        if (painter) {
            painter->setPen(QPen(Qt::black, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(half, 0, half, right), kBoxRadius, kBoxRadius);
        }

        const ShippingDocumentModel &document = m_content.document;
        // The title starts below the longer of the two columns.
        double y = std::max(left, right) + 20;
        y += textBlock(painter, 0, y, m_width, {u"DOCUMENTO DI TRASPORTO (D.D.T.)"_s, textFont(kTitleSize, true)},
                       Qt::AlignHCenter);
        y += 10;
        y += spreadEvenly(painter, y,
                          {{u"Numero: "_s + document.docNumber, textFont(kBodySize, true)},
                           {u"Data: "_s + document.docDate.toString(u"dd/MM/yyyy"_s), textFont(kBodySize, true)},
                           {u"Causale: "_s + document.shippingReason}});
        return y + 20;
    }

    double paintFooter(QPainter *painter, int page, int pageCount) const
    {
        const ShippingDocumentModel &document = m_content.document;
        double y = 0;
        if (painter) {
            painter->setPen(QPen(Qt::black, 1));
            painter->drawLine(QPointF(0, y), QPointF(m_width, y));
        }
        // One point for the rule and four of space, counted when measuring too.
        y += 1 + 4;
        const QString weight = document.weight ? TicketShippingPdfService::weightText(*document.weight) : u"-"_s;
        y += spreadEvenly(painter, y,
                          {{u"Colli: "_s + QString::number(document.packageCount)},
                           {u"Peso: "_s + weight + u" Kg"_s},
                           {u"Aspetto: "_s + document.notes.value_or(u"Scatola"_s)}});
        y += 20;
        const std::array<QString, 3> signatures{u"Firma Mittente"_s, u"Firma Vettore (Corriere)"_s,
                                                u"Firma Destinatario"_s};
        // Puts the first block at the left edge and the last against the right one: (531 - 120) /
        // 2 is 205.5, so the blocks start at 0, 205.5 and 411, and 411 + 120 is 531.
        const double step = (m_width - kSignatureLine) / double(signatures.size() - 1);
        double blockHeight = 0;
        for (std::size_t i = 0; i < signatures.size(); ++i) {
            const double x = double(i) * step;
            const double label =
                textBlock(painter, x, y, kSignatureLine, {signatures[i], textFont(kSmallSize)}, Qt::AlignHCenter);
            if (painter) {
                painter->setPen(QPen(Qt::black, 1));
                painter->drawLine(QPointF(x, y + label + kSignatureGap),
                                  QPointF(x + kSignatureLine, y + label + kSignatureGap));
            }
            blockHeight = label + kSignatureGap + 1;
        }
        y += blockHeight + 10;
        y += textBlock(painter, 0, y, m_width,
                       {u"Pagina %1 di %2"_s.arg(page).arg(pageCount), textFont(kSmallSize), kPageNumberGrey},
                       Qt::AlignRight);
        return y;
    }

    // The tallest cell sets the height of the whole row. The header flag matters for measuring as
    // well, since bold text is wider and may wrap sooner.
    [[nodiscard]] double rowHeight(const Cells &cells, bool header) const
    {
        const QFont font = textFont(kBodySize, header);
        double height = lineHeight(font);
        for (std::size_t column = 0; column < cells.size(); ++column)
            height = std::max(height, wrappedHeight(cells[column], font, m_columns[column] - 2 * kCellPadding));
        return height + 2 * kCellPadding;
    }

    // Needs a real painter, unlike the header and footer routines; rowHeight does the measuring
    // for rows.
    double paintRow(QPainter *painter, double y, const Cells &cells, bool header) const
    {
        const double height = rowHeight(cells, header);
        const QFont font = textFont(kBodySize, header);
        // Filled before the cells, or it would cover their borders and texts.
        if (header)
            painter->fillRect(QRectF(0, y, m_width, height), kHeaderRowColour);
        double x = 0;
        for (std::size_t column = 0; column < cells.size(); ++column) {
            const double width = m_columns[column];
            // Set again for each cell, because the text colour below replaces the border's pen.
            painter->setPen(QPen(Qt::black, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(x, y, width, height));
            painter->setFont(font);
            painter->setPen(header ? Qt::white : Qt::black);
            const Qt::Alignment horizontal = column == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
            painter->drawText(
                QRectF(x + kCellPadding, y + kCellPadding, width - 2 * kCellPadding, height - 2 * kCellPadding),
                int(horizontal | Qt::AlignVCenter) | Qt::TextWordWrap, cells[column]);
            x += width;
        }
        return height;
    }

    const DdtContent &m_content;
    QPaintDevice *m_device;
    double m_width = 0;
    double m_height = 0;
    std::array<double, 3> m_columns{};
    double m_headerHeight = 0;
    double m_footerHeight = 0;
    double m_headerRowHeight = 0;
    // One height per ticket, in the same order, filled by paginate.
    std::vector<double> m_rowHeights;
    // The index of the first ticket on each page; its size is the page count.
    std::vector<std::size_t> m_pageStarts;
};

} // namespace

QByteArray TicketShippingPdfService::generateDdt(const DdtContent &content) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        setUpPages(writer);
        writer.setTitle(u"DDT "_s + content.document.docNumber);
        const DdtLayout layout(content, &writer);
        // The writer's scope closes after this, so the buffer is read once the writer is gone.
        layout.paint(writer);
    }
    return buffer.data();
}

bool TicketShippingPdfService::printDdt(Printer &printer, const DdtContent &content) const
{
    // Points as the device's units, as on the PDF: the layout is measured and painted the same way.
    printer.setResolution(kPointsPerInch);
    // Keeps the origin and the size at the margins, which the layout takes as its drawing area.
    printer.setFullPage(false);
    QPagedPaintDevice &pages = printer.pages();
    // Must precede the layout, which reads the page size when it is constructed.
    setUpPages(pages);
    const DdtLayout layout(content, &pages);
    return layout.paint(pages);
}

int TicketShippingPdfService::pageCount(const DdtContent &content) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    setUpPages(writer);
    // Nothing is painted; the writer serves as the device to measure on, set up as for the PDF so
    // that the breaks fall in the same places.
    return DdtLayout(content, &writer).pages();
}

QString TicketShippingPdfService::weightText(double kilograms)
{
    // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 reads "0.3". Whole numbers get
    // a decimal, 2 becoming "2.0", while 2.5 and exponent forms such as "1e+20" stay as they are.
    QString text = QString::number(kilograms, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

} // namespace korvan
