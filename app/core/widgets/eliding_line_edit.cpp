/*
 * Switches a line edit between the normal editor and a shortened drawing of its text. textArea
 * gives the room left for the text, isElided compares the text with it, and paintEvent and the
 * tooltip both follow that result. Whatever can change the result here, such as text, size, focus
 * or suffix, ends in followWidth.
 */
#include "core/widgets/eliding_line_edit.h"

#include "core/widgets/plain_label.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace korvan {

namespace {

// The room a line keeps on each side of its text, inside its contents.
constexpr int kTextInset = 2;
constexpr int kSuffixGap = 6;

} // namespace

ElidingLineEdit::ElidingLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { followWidth(); });
}

QRect ElidingLineEdit::textArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // With contents 100 wide and a right margin of 20 for the suffix, 76 remain for the text: 100
    // - 2 - 20 - 2.
    return contents.adjusted(margins.left() + kTextInset, margins.top(), -margins.right() - kTextInset,
                             -margins.bottom());
}

// Text exactly as wide as its room is not elided. Any echo mode but Normal is left to the base
// class, so hidden characters are never painted in clear.
bool ElidingLineEdit::isElided() const
{
    return !hasFocus() && echoMode() == QLineEdit::Normal && !text().isEmpty() &&
           fontMetrics().horizontalAdvance(text()) > textArea().width();
}

void ElidingLineEdit::setSecret(bool secret)
{
    m_secret = secret;
    followWidth();
}

void ElidingLineEdit::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    const QMargins margins = textMargins();
    // The right margin also binds the base class while editing, so typed text stops before the
    // suffix. The other three margins are kept, and an empty suffix sets the right one to 0.
    setTextMargins(margins.left(), margins.top(),
                   suffix.isEmpty() ? 0 : fontMetrics().horizontalAdvance(suffix) + kSuffixGap, margins.bottom());
    followWidth();
}

void ElidingLineEdit::paintEvent(QPaintEvent *event)
{
    const QRect area = textArea();
    if (isElided()) {
        // This painter ends with its block, because a second one on the same widget may not begin
        // while it is active.
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        painter.drawText(area, int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    } else {
        QLineEdit::paintEvent(event);
    }
    if (m_suffix.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // Skips the inset and the gap that setSuffix reserved. With contents from 0 to 99 and a suffix
    // 14 wide, the text area ends at 77 and the suffix runs from 85 to 98.
    const QRect room(area.right() + kTextInset + kSuffixGap, area.top(), width() - area.right(), area.height());
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, m_suffix);
}

void ElidingLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    followWidth();
}

void ElidingLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    followWidth();
}

void ElidingLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    followWidth();
}

void ElidingLineEdit::followWidth()
{
    // The tooltip is emptied when the text fits, has focus or is secret, so an earlier value does
    // not linger there. The repaint is needed because a change of focus can switch the way the
    // text is drawn.
    setToolTip(plainToolTip(isElided() && !m_secret ? text() : QString()));
    update();
}

} // namespace korvan
