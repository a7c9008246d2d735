/*
 * Paints the two icons on transparent square pixmaps, with coordinates laid out on a grid of 24
 * units that is scaled to the size asked for.
 */
#include "core/screens/status_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace korvan {

namespace {

QPixmap canvas(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it must be cleared before anything is painted over
    // it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap lightningBoltIcon(int size, const QColor &colour)
{
    QPixmap pixmap = canvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // One grid unit in pixels: at size 64 it is about 2.67, which puts the first point (13, 2)
    // near (34.7, 5.3).
    const qreal s = size / 24.0;
    const QPolygonF bolt({QPointF(13 * s, 2 * s), QPointF(4 * s, 14 * s), QPointF(11 * s, 14 * s),
                          QPointF(10 * s, 22 * s), QPointF(20 * s, 10 * s), QPointF(13 * s, 10 * s)});
    painter.drawPolygon(bolt);
    return pixmap;
}

QPixmap noNetworkIcon(int size, const QColor &colour)
{
    QPixmap pixmap = canvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 24.0;
    painter.setPen(QPen(colour, 2 * s, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    for (int ring = 0; ring < 3; ++ring) {
        // The rings have radii of 4, 8 and 12 units around the dot at (12, 19).
        const qreal radius = (4 + ring * 4) * s;
        const QRectF box(12 * s - radius, 19 * s - radius, 2 * radius, 2 * radius);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this runs from 45 to 135 degrees and opens upwards.
        painter.drawArc(box, 45 * 16, 90 * 16);
    }
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(12 * s, 19 * s), 1.2 * s, 1.2 * s);
    painter.drawLine(QPointF(3 * s, 3 * s), QPointF(21 * s, 21 * s));
    return pixmap;
}

} // namespace korvan
