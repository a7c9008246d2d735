/*
 * Paints a round colour button whose look depends on one number, m_emphasis. setPicked() starts an
 * animation of that number towards 0 or 1, each step stores it and asks for a repaint, and
 * paintEvent() scales glow, ring and check by it. A click alone doesn't mark the swatch: its owner
 * has to call setPicked().
 */
#include "features/master_data/providers/ui/color_swatch.h"

#include "core/theme/hex_colour.h"
#include "core/widgets/plain_label.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

namespace korvan {

namespace {

constexpr int kDiameter = 42;
// Room around the circle for the ring and the glow.
constexpr int kMargin = 8;

} // namespace

// m_colour is read from m_hex, not from the moved-from parameter; this relies on m_hex being
// declared first.
ColorSwatch::ColorSwatch(QString hex, QWidget *parent)
    : QAbstractButton(parent), m_hex(std::move(hex)), m_colour(opaqueColourOfHex(m_hex))
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(plainToolTip(m_hex));
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(200);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_emphasis = value.toReal();
        update();
    });
}

// Repeated calls with the same value return early, so an owner may call this on each redraw
// without restarting the animation.
void ColorSwatch::setPicked(bool picked)
{
    if (picked == m_picked)
        return;
    m_picked = picked;
    m_animation->stop();
    // Starts from the value now on screen, so that a change of mind halfway, say at 0.4, runs back
    // from 0.4 without a jump.
    m_animation->setStartValue(m_emphasis);
    m_animation->setEndValue(picked ? 1.0 : 0.0);
    m_animation->start();
}

QSize ColorSwatch::sizeHint() const
{
    // 42 + 2 * 8 gives 58 pixels each way.
    return {kDiameter + 2 * kMargin, kDiameter + 2 * kMargin};
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = kDiameter / 2.0;
    if (m_emphasis > 0) {
        QRadialGradient glow(centre, radius + kMargin);
        QColor inner = m_colour;
        inner.setAlphaF(0.45 * m_emphasis);
        QColor outer = m_colour;
        outer.setAlphaF(0);
        // The gradient's radius is 29, so this stop lies at 21 / 29, about 0.72, which is the
        // circle's edge. The colour fades from there to nothing at the outer rim.
        glow.setColorAt(radius / (radius + kMargin), inner);
        glow.setColorAt(1, outer);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, radius + kMargin, radius + kMargin);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(centre, radius, radius);
    if (m_emphasis > 0) {
        const qreal ring = 3 * m_emphasis;
        painter.setPen(QPen(Qt::black, ring));
        painter.setBrush(Qt::NoBrush);
        // A pen is drawn half on each side of its path. Moving the path in by half the width keeps
        // the ring inside the circle: at full emphasis it covers 18 to 21 from the centre.
        painter.drawEllipse(centre, radius - ring / 2, radius - ring / 2);
        QColor white(Qt::white);
        white.setAlphaF(m_emphasis);
        painter.setPen(QPen(white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath check;
        check.moveTo(centre + QPointF(-8, 0));
        check.lineTo(centre + QPointF(-2, 6));
        check.lineTo(centre + QPointF(9, -6));
        painter.drawPath(check);
    }
}

} // namespace korvan
