/*
 * Paints a round button that shows a letter or, when selected, a check mark. The selection is
 * fixed at construction; only the growth factor changes later, driven by an animation through the
 * grown property, and each step asks for a repaint.
 */
#include "features/tickets/ui/selection_avatar.h"

#include "core/widgets/korvan_icons.h"

#include <QPainter>
#include <QPropertyAnimation>

namespace korvan {

namespace {

constexpr int kCheckSize = 24;
constexpr int kLetterPixels = 16;

} // namespace

SelectionAvatar::SelectionAvatar(const QString &letter, bool selected, bool grow, QWidget *parent)
    : QAbstractButton(parent), m_selected(selected)
{
    setObjectName(QStringLiteral("ticketAvatar"));
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setText(selected ? QString() : letter);
    setAccessibleName(selected ? QStringLiteral("Selezionato") : letter);
    if (!grow)
        return;
    // Zero from the start, so no paint shows a full circle before the animation runs.
    m_grown = 0;
    auto *growth = new QPropertyAnimation(this, "grown", this);
    growth->setDuration(kGrowMs);
    growth->setStartValue(0.0);
    growth->setEndValue(1.0);
    // OutBack overshoots its end value, so grown briefly exceeds 1.
    growth->setEasingCurve(QEasingCurve::OutBack);
    growth->start(QAbstractAnimation::DeleteWhenStopped);
}

void SelectionAvatar::setGrown(qreal grown)
{
    m_grown = grown;
    update();
}

void SelectionAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Scales about the centre instead of the top left corner: at 0.5 the corner (0,0) lands on
    // (10,10), and (20,20) stays put.
    painter.translate(centre);
    painter.scale(m_grown, m_grown);
    painter.translate(-centre);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? kTicketSelectedBlue : palette().color(QPalette::Midlight));
    painter.drawEllipse(QRectF(rect()));
    if (m_selected) {
        // 20 - 24 / 2 = 8, so the mark starts at (8,8).
        const QPointF corner = centre - QPointF(kCheckSize, kCheckSize) / 2;
        painter.drawPixmap(corner, korvanIconPixmap(KorvanIcon::check, kCheckSize, Qt::white));
        return;
    }
    QFont letterFont = font();
    letterFont.setBold(true);
    letterFont.setPixelSize(kLetterPixels);
    painter.setFont(letterFont);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace korvan
