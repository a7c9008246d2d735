/*
 * Draws a turning arc that shows work is running, alone on a page or inside a button. Showing the
 * widget starts a timer whose ticks advance the angle and ask for a repaint; hiding it stops the
 * timer. setButtonBusy therefore only has to show or hide the one indicator it keeps per button.
 */
#include "core/widgets/busy_indicator.h"

#include "core/theme/korvan_theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

namespace korvan {

BusyIndicator::BusyIndicator(int size, QColor colour, QWidget *parent) : QWidget(parent), m_colour(std::move(colour))
{
    setObjectName(QStringLiteral("busyIndicator"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A thin stroke inside a button, a heavier one on its own: about a ninth of the circle's size.
    const qreal stroke = std::max(2.5, width() / 9.0);
    // Half the stroke falls outside the path, so the arc moves inwards to avoid clipping: at size
    // 18 the stroke is 2.5 and the inset 1.75.
    const qreal inset = stroke / 2 + 0.5;
    painter.setPen(QPen(m_colour, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree, counter-clockwise; the minus sign turns the arc clockwise.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

void BusyIndicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return;
    m_angle = (m_angle + 30) % 360;
    update();
}

void BusyIndicator::showEvent(QShowEvent *)
{
    if (!m_timer)
        m_timer = startTimer(50);
}

void BusyIndicator::hideEvent(QHideEvent *)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

QWidget *centredBusyIndicator(int size, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *row = new QHBoxLayout(page);
    row->addWidget(new BusyIndicator(size, QColor::fromRgba(kKorvanPrimary), page), 0, Qt::AlignCenter);
    return page;
}

void setButtonBusy(QAbstractButton *button, const QString &label, bool busy)
{
    auto *indicator = button->findChild<BusyIndicator *>();
    if (busy && !indicator) {
        auto *centre = new QHBoxLayout(button);
        centre->setContentsMargins(0, 0, 0, 0);
        // Read before the button is disabled below, since a disabled button's palette gives its
        // greyed text colour.
        indicator = new BusyIndicator(18, button->palette().color(QPalette::ButtonText), button);
        centre->addWidget(indicator, 0, Qt::AlignCenter);
    }
    if (indicator)
        indicator->setVisible(busy);
    button->setText(busy ? QString() : label);
    button->setEnabled(!busy);
}

} // namespace korvan
