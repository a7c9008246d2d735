#include "core/widgets/beside_or_under.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace korvan {

namespace {

// More than a scroll bar's width.
constexpr int kTurnBackSlack = 32;

} // namespace

BesideOrUnder::BesideOrUnder(QWidget *lead, QWidget *trail, int leadLeast, int indent, Trail shape, QWidget *parent)
    : QWidget(parent),
      m_lead(lead),
      m_trail(trail),
      m_leadLeast(leadLeast),
      m_indent(indent),
      m_trailStretch(shape == Trail::stretched ? 1 : 0)
{
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    m_line = new QHBoxLayout;
    m_line->addWidget(m_lead, 1 - m_trailStretch);
    m_line->addWidget(m_trail, m_trailStretch);
    m_under = new QHBoxLayout;
    m_under->addSpacing(m_indent);
    if (shape == Trail::natural)
        m_under->addStretch(1);
    lines->addLayout(m_line);
    lines->addLayout(m_under);
}

QSize BesideOrUnder::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    if (m_asksForBeside)
        hint.setWidth(std::max(hint.width(), besideWidth() + kTurnBackSlack));
    return hint;
}

QSize BesideOrUnder::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = std::max(m_lead->minimumSizeHint().width(), m_indent + m_trail->minimumSizeHint().width());
    return {width + margins.left() + margins.right(), QWidget::minimumSizeHint().height()};
}

int BesideOrUnder::besideWidth() const
{
    // A hidden part takes no room: the other has the line to itself. A lead given a least width of its own (a
    // drop-down of short names) takes that much even when its content asks for less.
    const int lead =
        m_lead->isHidden()
            ? 0
            : (m_leadLeast > 0 ? m_leadLeast : std::max(m_lead->sizeHint().width(), m_lead->minimumWidth()));
    // A stretched trail fits beside at its least width, a natural one at its own.
    const int trail = m_trailStretch > 0 ? std::max(m_trail->minimumWidth(), m_trail->minimumSizeHint().width())
                                         : m_trail->sizeHint().width();
    const QMargins margins = contentsMargins();
    const int besides = m_trail->isHidden() ? 0 : m_line->spacing() + trail;
    return lead + besides + margins.left() + margins.right();
}

void BesideOrUnder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeLater();
}

// A part that changed its text may no longer fit beside the other.
bool BesideOrUnder::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        arrangeLater();
    return QWidget::event(event);
}

// Once the resizing that is going on is over: turning the row changes its height, which its page's layout
// would otherwise answer with another resize inside this one.
void BesideOrUnder::arrangeLater()
{
    if (std::exchange(m_arrangePending, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_arrangePending = false;
            arrange(width());
        },
        Qt::QueuedConnection);
}

void BesideOrUnder::arrange(int width)
{
    // Back beside only with room to spare: a page's scroll bar that comes and goes with the row's height would
    // otherwise turn the row back and forth for ever.
    const bool stacked = width < besideWidth() + (m_stacked ? kTurnBackSlack : 0);
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    // Adding the trail to the other line takes it out of the one it was in.
    if (stacked)
        m_under->insertWidget(1, m_trail, m_trailStretch);
    else
        m_line->addWidget(m_trail, m_trailStretch);
}

} // namespace korvan
