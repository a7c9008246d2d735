#include "core/widgets/elided_label.h"

#include <QEvent>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace korvan {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : PlainLabel(parent)
{
    setWordWrap(false);
    // The text's own width is only a wish: the label takes what the column gives it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    setToolTip(plainToolTip(text));
    elide();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Rounded up: a width rounded down from the text's fractional one would already cut its last letter.
    const int words = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_fullText)));
    return {words + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    const int room = std::max(contentsRect().width(), 1);
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, room));
}

} // namespace korvan
