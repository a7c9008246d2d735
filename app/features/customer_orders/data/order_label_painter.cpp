/*
 * Draws an order label from top to bottom: the customer's name, a grey rule, then an information
 * column and a QR code sharing the space that is left. Sizes start in points and go through the
 * canvas into device units, so the layout keeps its proportions at any resolution. The page's
 * shape decides whether the code stands beside the column or below it. The column measures its own
 * text first, because its height is needed to centre it.
 */
#include "features/customer_orders/data/order_label_painter.h"

#include "core/printing/print_canvas.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace korvan {

namespace {

// Two millimetres in points, about 5.67. The lengths below are in points too and have to pass
// through canvas.units() before they meet device coordinates.
constexpr double kMargin = 2 * 72.0 / 25.4;
constexpr double kNameSize = 11.5;
constexpr double kProductSize = 7.5;
constexpr double kCodeSize = 7.2;
constexpr double kPriceSize = 11.5;
constexpr double kNameSpace = 1.5;
constexpr double kRuleWidth = 0.5;
constexpr double kGap = 2;
constexpr double kCodeGap = 1.5;
constexpr double kPriceGap = 2;
constexpr double kQrGap = kMargin;
constexpr int kProductLines = 2;
constexpr int kRuleGrey = 117;

// The product, the code and the price stacked and left-aligned, as tall as they need.
class InfoColumn
{
public:
    InfoColumn(PrintCanvas &canvas, const OrderLabelContent &label, double width)
        : m_canvas(canvas),
          m_width(width),
          m_productFont(canvas.font(kProductSize, false)),
          m_codeFont(canvas.font(kCodeSize, true)),
          m_code(label.codeLine()),
          m_price(label.priceLine())
          // Measured on the label's own device: the screen's resolution would wrap at the wrong width.
          ,
          m_product(label.productLine(), m_productFont, canvas.painter().device())
    {
        layOutProduct();
        // Without a price the font stays a default one; height() and paint() both test the text
        // before they use it.
        if (!m_price.isEmpty())
            m_priceFont = canvas.fittedFont(m_price, kPriceSize, true, width);
    }

    // A missing code or price takes its gap away with it. paint() advances by the same steps, so a
    // change to the spacing has to be made in both.
    [[nodiscard]] double height() const
    {
        double total = m_productHeight;
        if (!m_code.isEmpty())
            total += m_canvas.units(kCodeGap) + m_canvas.metrics(m_codeFont).height();
        if (!m_price.isEmpty())
            total += m_canvas.units(kPriceGap) + m_canvas.metrics(m_priceFont).height();
        return total;
    }

    // Centred vertically in the area, cut off when the area is shorter than the column.
    void paint(const QRectF &area)
    {
        QPainter &painter = m_canvas.painter();
        painter.save();
        // Intersecting keeps a clip the painter already had; the restore at the end brings it
        // back.
        painter.setClipRect(area, Qt::IntersectClip);
        // When the column is taller than the area the offset is held at 0, so the product's first
        // line stays visible and the cut falls at the bottom, on the price first.
        double y = area.top() + std::max(0.0, (area.height() - height()) / 2);
        painter.setPen(Qt::black);
        m_product.draw(&painter, QPointF(area.left(), y));
        y += m_productHeight;
        if (!m_code.isEmpty()) {
            y += m_canvas.units(kCodeGap);
            const double lineHeight = m_canvas.metrics(m_codeFont).height();
            m_canvas.line(QRectF(area.left(), y, m_width, lineHeight), m_codeFont, m_code);
            y += lineHeight;
        }
        if (!m_price.isEmpty()) {
            y += m_canvas.units(kPriceGap);
            m_canvas.line(QRectF(area.left(), y, m_width, m_canvas.metrics(m_priceFont).height()), m_priceFont,
                          m_price);
        }
        painter.restore();
    }

private:
    // Wrapped to the width, two lines at most: the rest of a long description is left off the label.
    void layOutProduct()
    {
        QTextOption option(Qt::AlignLeft);
        // A single word wider than the column is broken inside the word instead of running into
        // the QR code.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_product.setTextOption(option);
        m_product.beginLayout();
        double y = 0;
        for (int count = 0; count < kProductLines; ++count) {
            QTextLine line = m_product.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(m_width);
            // Positions are relative to the layout's own origin; draw() adds the corner of the
            // area later.
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        m_product.endLayout();
        m_productHeight = y;
    }

    PrintCanvas &m_canvas;
    double m_width;
    QFont m_productFont;
    QFont m_codeFont;
    QFont m_priceFont;
    QString m_code;
    QString m_price;
    // Declared after m_productFont because members are initialised in declaration order and the
    // layout is built from that font.
    QTextLayout m_product;
    double m_productHeight = 0;
};

} // namespace

void paintOrderLabel(QPainter &painter, const OrderLabelStock &stock, const OrderLabelContent &label)
{
    PrintCanvas canvas(painter);
    const double pageWidth = canvas.units(stock.pageWidth());
    const double pageHeight = canvas.units(stock.pageHeight());
    const double margin = canvas.units(kMargin);
    const QRectF content(margin, margin, pageWidth - 2 * margin, pageHeight - 2 * margin);

    const QString name = label.nameLine();
    const QFont nameFont = canvas.fittedFont(name, kNameSize, true, content.width());
    const double nameHeight = canvas.metrics(nameFont).height();
    canvas.line(QRectF(content.left(), content.top(), content.width(), nameHeight), nameFont, name);
    // A pen paints half its width on either side of the line, so the centre lies half a rule below
    // the space under the name. The other half is added when the next top is worked out.
    const double ruleY = content.top() + nameHeight + canvas.units(kNameSpace) + canvas.units(kRuleWidth) / 2;
    painter.save();
    painter.setPen(QPen(QColor(kRuleGrey, kRuleGrey, kRuleGrey), canvas.units(kRuleWidth), Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(content.left(), ruleY), QPointF(content.right(), ruleY));
    painter.restore();

    const double top = ruleY + canvas.units(kRuleWidth) / 2 + canvas.units(kGap);
    const QRectF rest(content.left(), top, content.width(), std::max(0.0, content.bottom() - top));
    const double qrSide = canvas.units(stock.qrSide());
    QRectF infoArea;
    QRectF qrBox;
    // A tall page puts the code at the bottom centre, with the column above it over the full
    // width. Any other page, a square one included, puts the code at the right. On a page 40 mm
    // wide and 30 mm high the content is 36 mm wide, the code takes 13.5 and the gap 2, which
    // leaves 20.5 mm for the text.
    if (pageHeight > pageWidth) {
        qrBox = QRectF(rest.center().x() - qrSide / 2, rest.bottom() - qrSide, qrSide, qrSide);
        infoArea =
            QRectF(rest.left(), rest.top(), rest.width(), std::max(0.0, rest.height() - canvas.units(kGap) - qrSide));
    } else {
        qrBox = QRectF(rest.right() - qrSide, rest.center().y() - qrSide / 2, qrSide, qrSide);
        infoArea =
            QRectF(rest.left(), rest.top(), std::max(0.0, rest.width() - canvas.units(kQrGap) - qrSide), rest.height());
    }
    InfoColumn(canvas, label, infoArea.width()).paint(infoArea);

    canvas.qrCode(label.qrText(), qrBox);
}

} // namespace korvan
