#include "core/widgets/stacking_row.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace korvan {

StackingRow::StackingRow(int besideFrom, QWidget *parent)
    : QWidget(parent), m_besideFrom(besideFrom), m_line(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_line->setContentsMargins(0, 0, 0, 0);
}

void StackingRow::setShares(std::initializer_list<std::pair<QWidget *, int>> shares)
{
    for (const auto &[field, share] : shares) {
        // Side by side the shares alone divide the width, whatever each field would like.
        field->setSizePolicy(QSizePolicy::Ignored, field->sizePolicy().verticalPolicy());
        m_line->setStretchFactor(field, share);
        m_line->setAlignment(field, Qt::AlignBottom); // boxes in line when a label wraps
    }
}

// Turning the row only changes its height: the width it is given, and so the choice, stays the same.
void StackingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_line->setDirection(event->size().width() >= m_besideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

} // namespace korvan
