#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

class QPainter;

namespace korvan {

// Roboto from Debian's fonts-roboto, registered by hand only when the font database does not list it already.
[[nodiscard]] QString robotoFamily();

// Drawing on a printed page: lengths are written in PDF points and drawn in device units, so a PDF writer
// and a printer of any resolution get the same page. Text is Roboto.
class PrintCanvas
{
public:
    explicit PrintCanvas(QPainter &painter);

    [[nodiscard]] double units(double points) const { return points * m_dots; }
    [[nodiscard]] QRectF units(const QRectF &points) const;

    [[nodiscard]] QFont font(double points, bool bold, bool italic = false) const;
    // The font at `points`, made smaller until the text fits the width on one line.
    [[nodiscard]] QFont fittedFont(const QString &text, double points, bool bold, double width) const;
    // Measured on the page's own device: the screen's resolution would wrap at other widths.
    [[nodiscard]] QFontMetricsF metrics(const QFont &font) const;

    // One line in the box, cut off at its edges.
    void line(const QRectF &box, const QFont &font, const QString &text, Qt::Alignment alignment = Qt::AlignLeft,
              const QColor &colour = Qt::black);
    // One line shortened with an ellipsis to the box's width.
    void elidedLine(const QRectF &box, const QFont &font, const QString &text, Qt::Alignment alignment = Qt::AlignLeft,
                    const QColor &colour = Qt::black);
    // Text wrapped at words to the width, and the height it takes there. A box shorter than the text shows
    // the lines that fit whole: a line cut through the middle reads as neither there nor gone.
    [[nodiscard]] double paragraphHeight(const QFont &font, const QString &text, double width) const;
    void paragraph(const QRectF &box, const QFont &font, const QString &text, Qt::Alignment alignment = Qt::AlignLeft);

    // A black vector QR code of the text filling the square box, with hard edges for the scanner.
    void qrCode(const QString &text, const QRectF &box);

    QPainter &painter() { return m_painter; }

private:
    QPainter &m_painter;
    double m_dots;
};

} // namespace korvan
