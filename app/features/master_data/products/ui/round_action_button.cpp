/*
 * Paints a fixed-size round button whose fill strength reflects its state and whose icon uses the
 * same primary colour at full strength. The hover handlers set a flag and request a repaint;
 * paintEvent() reads the theme afresh each time.
 */
#include "features/master_data/products/ui/round_action_button.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/plain_label.h"

#include <QPainter>

namespace korvan {

namespace {

constexpr int kDiameter = 40;
constexpr int kIconSize = 22;

} // namespace

RoundActionButton::RoundActionButton(KorvanIcon icon, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setToolTip(plainToolTip(tooltip));
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kDiameter, kDiameter);
}

QSize RoundActionButton::sizeHint() const
{
    return {kDiameter, kDiameter};
}

void RoundActionButton::paintEvent(QPaintEvent *)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    QColor fill = theme.primary();
    // Pressed wins over hover and focus, which share one strength: 0.32, then 0.24, otherwise
    // 0.16.
    fill.setAlphaF(isDown() ? 0.32 : m_hovered || hasFocus() ? 0.24 : 0.16);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Inset by one pixel per side, giving a 38 pixel circle in the 40 pixel square, so the
    // smoothed edge is not cut off.
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    // Centres the icon: (40 - 22) / 2 leaves 9 pixels on each side.
    const int offset = (kDiameter - kIconSize) / 2;
    painter.drawPixmap(offset, offset, korvanIconPixmap(m_icon, kIconSize, theme.primary()));
}

void RoundActionButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RoundActionButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace korvan
