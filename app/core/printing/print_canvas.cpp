/*
 * Draws single lines, wrapped paragraphs and QR codes through a painter it borrows, converting
 * from points to the device's dots. Fonts are sized in points but measured against the painter's
 * own device, so that measured widths and heights agree with what is drawn. paragraphHeight and
 * paragraph share layOut, which lets a caller size a box first and then fill it with the same line
 * breaks.
 */
#include "core/printing/print_canvas.h"

#include "core/widgets/qr_code_image.h"

#include <QDir>
#include <QFontDatabase>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace korvan {

namespace {

constexpr auto kRobotoFolder = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF";
// How far a line may reach past its box and still be drawn: rounding, not a visible part of a line.
constexpr double kLineSlack = 0.1;

} // namespace

QString robotoFamily()
{
    // The lambda runs once, on the first call, which must come after the GUI application exists
    // because QFontDatabase needs it. The name is returned even if the files did not load, and Qt
    // then substitutes another font.
    static const QString family = [] {
        const QString name = QStringLiteral("Roboto");
        if (!QFontDatabase::families().contains(name)) {
            const QDir folder(QString::fromLatin1(kRobotoFolder));
            QFontDatabase::addApplicationFont(folder.filePath(QStringLiteral("Roboto-Regular.ttf")));
            QFontDatabase::addApplicationFont(folder.filePath(QStringLiteral("Roboto-Bold.ttf")));
        }
        return name;
    }();
    return family;
}

// Dots per point: a device of 7200 dots per inch gives 100. The painter must already be active on
// its device, and must outlive the canvas if m_painter is a reference.
PrintCanvas::PrintCanvas(QPainter &painter) : m_painter(painter), m_dots(painter.device()->logicalDpiY() / 72.0) {}

QRectF PrintCanvas::units(const QRectF &points) const
{
    return QRectF(units(points.x()), units(points.y()), units(points.width()), units(points.height()));
}

QFont PrintCanvas::font(double points, bool bold, bool italic) const
{
    QFont font(robotoFamily());
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    font.setKerning(true);
    return font;
}

QFont PrintCanvas::fittedFont(const QString &text, double points, bool bold, double width) const
{
    QFont fitted = font(points, bold);
    const double advance = metrics(fitted).horizontalAdvance(text);
    // Only shrinks, in proportion: a text 200 wide at 10 points in a width of 150 gets 7.5 points.
    // The width is in device units, like the advance. The test against 0 keeps an empty text from
    // dividing by zero.
    if (advance > width && advance > 0)
        fitted.setPointSizeF(points * width / advance);
    return fitted;
}

QFontMetricsF PrintCanvas::metrics(const QFont &font) const
{
    return QFontMetricsF(font, m_painter.device());
}

void PrintCanvas::line(const QRectF &box, const QFont &font, const QString &text, Qt::Alignment alignment,
                       const QColor &colour)
{
    m_painter.save();
    // IntersectClip narrows a clip the caller has set instead of replacing it; save and restore
    // keep the clip, font and pen from leaking out.
    m_painter.setClipRect(box, Qt::IntersectClip);
    m_painter.setFont(font);
    m_painter.setPen(colour);
    m_painter.drawText(box, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
    m_painter.restore();
}

void PrintCanvas::elidedLine(const QRectF &box, const QFont &font, const QString &text, Qt::Alignment alignment,
                             const QColor &colour)
{
    // Shortened before drawing, so a long text ends in an ellipsis where the clip in line would
    // cut through a letter.
    line(box, font, metrics(font).elidedText(text, Qt::ElideRight, box.width()), alignment, colour);
}

namespace {

// Wrapped at words to the width (a word longer than the width anywhere); returns the height of all lines.
double layOut(QTextLayout &layout, double width, Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the height is read, since it decides which words the line
        // holds. Three lines of height 12 are placed at 0, 12 and 24, and 36 is returned.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// A typed line break is a break in the layout too.
QString withLineBreaks(QString text)
{
    // QTextLayout breaks at a line separator, not at a newline character.
    return text.replace(u'\n', QChar::LineSeparator);
}

} // namespace

double PrintCanvas::paragraphHeight(const QFont &font, const QString &text, double width) const
{
    // An empty text still takes the height of one line.
    if (text.isEmpty())
        return metrics(font).height();
    QTextLayout layout(withLineBreaks(text), font, m_painter.device());
    return layOut(layout, width, Qt::AlignLeft);
}

void PrintCanvas::paragraph(const QRectF &box, const QFont &font, const QString &text, Qt::Alignment alignment)
{
    QTextLayout layout(withLineBreaks(text), font, m_painter.device());
    layOut(layout, box.width(), alignment);
    m_painter.save();
    m_painter.setPen(Qt::black);
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        // Lines are dropped whole, not cut: with lines of 12 in a box of 30 the third would end at
        // 36, so two are drawn. The slack keeps a last line that passes the edge by rounding
        // alone.
        if (line.y() + line.height() > box.height() + units(kLineSlack))
            break;
        line.draw(&m_painter, box.topLeft());
    }
    m_painter.restore();
}

void PrintCanvas::qrCode(const QString &text, const QRectF &box)
{
    m_painter.save();
    // Smoothing would grey the edges of the code's squares.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.fillPath(qrCodePath(text, box), Qt::black);
    m_painter.restore();
}

} // namespace korvan
