/*
 * Draws a turning arc and puts it to use in a centred page and in busy buttons. Showing the widget
 * starts a timer, each tick advances the angle and asks for a repaint, and hiding stops the timer.
 * setButtonBusy makes a button's spinner on first need, then only shows or hides it.
 */
#include "core/widgets/progress_spinner.h"

#include "core/theme/korvan_theme_context.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

namespace korvan {

ProgressSpinner::ProgressSpinner(int size, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("progressSpinner"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ProgressSpinner::ProgressSpinner(int size, QColor colour, QWidget *parent) : ProgressSpinner(size, parent)
{
    m_colour = std::move(colour);
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Asked at each paint: the theme may have changed since the spinner was made.
    const QColor colour = m_colour.value_or(KorvanThemeContext::of(this).accent());
    // A thin stroke inside a button, a heavier one on its own: about a ninth of the circle's size.
    const qreal stroke = std::max(2.5, width() / 9.0);
    // Half the stroke falls outside the arc's path, so the path is drawn in by that much: at size
    // 18 the stroke is 2.5 and the inset 1.75.
    const qreal inset = stroke / 2 + 0.5;
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts these angles in sixteenths of a degree, counter-clockwise, so the minus turns the
    // three-quarter arc clockwise.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

void ProgressSpinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return;
    m_angle = (m_angle + 30) % 360;
    update();
}

void ProgressSpinner::showEvent(QShowEvent *)
{
    // The check keeps a repeated show event from starting a second timer and losing the first
    // one's id.
    if (!m_timer)
        m_timer = startTimer(50);
}

void ProgressSpinner::hideEvent(QHideEvent *)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

QWidget *centredProgressSpinner(int size, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *row = new QHBoxLayout(page);
    row->addWidget(new ProgressSpinner(size, page), 0, Qt::AlignCenter);
    return page;
}

void setButtonBusy(QAbstractButton *button, const QString &label, bool busy)
{
    auto *spinner = button->findChild<ProgressSpinner *>();
    if (busy && !spinner) {
        auto *centre = new QHBoxLayout(button);
        centre->setContentsMargins(0, 0, 0, 0);
        // The colour is read before the button is disabled below, as a disabled one answers with
        // its disabled colours.
        spinner = new ProgressSpinner(18, button->palette().color(QPalette::ButtonText), button);
        centre->addWidget(spinner, 0, Qt::AlignCenter);
    }
    if (spinner)
        spinner->setVisible(busy);
    button->setText(busy ? QString() : label);
    button->setEnabled(!busy);
}

} // namespace korvan
