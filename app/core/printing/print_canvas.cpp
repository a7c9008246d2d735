#include "core/printing/print_canvas.h"

#include "core/widgets/qr_code_image.h"

#include <QDir>
#include <QFontDatabase>
#include <QPaintDevice>
#include <QPainter>

namespace korvan {

namespace {

constexpr auto kRobotoFolder = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF";

} // namespace

QString robotoFamily()
{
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

PrintCanvas::PrintCanvas(QPainter &painter)
    : m_painter(painter)
    , m_dots(painter.device()->logicalDpiY() / 72.0)
{}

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
    m_painter.setClipRect(box, Qt::IntersectClip);
    m_painter.setFont(font);
    m_painter.setPen(colour);
    m_painter.drawText(box, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
    m_painter.restore();
}

void PrintCanvas::elidedLine(const QRectF &box, const QFont &font, const QString &text, Qt::Alignment alignment,
                             const QColor &colour)
{
    line(box, font, metrics(font).elidedText(text, Qt::ElideRight, box.width()), alignment, colour);
}

double PrintCanvas::paragraphHeight(const QFont &font, const QString &text, double width) const
{
    if (text.isEmpty())
        return metrics(font).height();
    return metrics(font).boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text).height();
}

void PrintCanvas::paragraph(const QRectF &box, const QFont &font, const QString &text, Qt::Alignment alignment)
{
    m_painter.save();
    m_painter.setClipRect(box, Qt::IntersectClip);
    m_painter.setFont(font);
    m_painter.setPen(Qt::black);
    m_painter.drawText(box, alignment | Qt::AlignTop | Qt::TextWordWrap, text);
    m_painter.restore();
}

void PrintCanvas::qrCode(const QString &text, const QRectF &box)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.fillPath(qrCodePath(text, box), Qt::black);
    m_painter.restore();
}

} // namespace korvan
