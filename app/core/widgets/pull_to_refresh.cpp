/*
 * Turns a left-button drag into a refresh by filtering the events of a list's viewport and the
 * widgets inside it. A press at the top records the starting point, moves measure the distance
 * from it and slide the spinner in, and the release either hides the spinner or starts the
 * refresh. m_pressedAt is set only while such a drag is on, and m_refreshing from the start of the
 * task to its end.
 */
#include "core/widgets/pull_to_refresh.h"

#include "core/widgets/progress_spinner.h"

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kIndicatorSize = 28;
constexpr int kIndicatorGap = 12;

} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea *list, Refresh refresh)
    : QObject(list), m_list(list), m_refresh(std::move(refresh))
{
    // On the list itself, not on its drawing area, whose children scroll with the rows.
    m_indicator = new ProgressSpinner(kIndicatorSize, list);
    m_indicator->setObjectName(u"pullToRefreshIndicator"_s);
    m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indicator->hide();
    watch(list->viewport());
}

// Recursive, since a Qt event filter sees only the events of the object it is installed on.
void PullToRefresh::watch(QObject *object)
{
    object->installEventFilter(this);
    for (QObject *child : object->children())
        if (child->isWidgetType())
            watch(child);
}

QWidget *PullToRefresh::indicator() const
{
    return m_indicator;
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The spinner keeps to the middle of a list that is resized while it shows.
    if (type == QEvent::Resize && watched == m_list->viewport() && m_indicator->isVisible()) {
        showIndicator(m_refreshing ? kPullDistance : m_distance);
        return false;
    }
    if (type == QEvent::ChildAdded) {
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            watch(child);
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // Seen first by the widget under the pointer and again by each holder it passes the event on to: the place
    // on the screen is the same for all of them.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        const QScrollBar *bar = m_list->verticalScrollBar();
        if (mouse->button() == Qt::LeftButton && !m_refreshing && bar->value() == bar->minimum())
            m_pressedAt = at;
        return false;
    }
    if (!m_pressedAt)
        return false;
    if (type == QEvent::MouseMove) {
        if (mouse->buttons() & Qt::LeftButton)
            follow(at.y() - m_pressedAt->y());
        return false;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    // Cleared at the first delivery, so a holder that gets the same release again finds no pull to
    // end.
    m_pressedAt.reset();
    const bool pulled = m_distance >= kPullDistance;
    m_distance = 0;
    if (!pulled) {
        hideIndicator();
        return false;
    }
    start();
    return true;
}

void PullToRefresh::follow(int distance)
{
    // Dragging back above the starting point counts as zero and hides the spinner, but the pull
    // goes on and can grow again.
    m_distance = std::max(0, distance);
    if (m_distance == 0)
        return hideIndicator();
    showIndicator(m_distance);
}

void PullToRefresh::showIndicator(int distance)
{
    const QRect area = m_list->viewport()->geometry();
    // A drag of 32 gives 32 * 40 / 64 = 20, which puts the spinner's top edge 8 above the
    // viewport's; from 64 on it rests 12 below.
    const int travel = std::min(distance, kPullDistance) * (kIndicatorSize + kIndicatorGap) / kPullDistance;
    m_indicator->move(area.center().x() - kIndicatorSize / 2, area.top() - kIndicatorSize + travel);
    m_indicator->show();
    m_indicator->raise();
}

void PullToRefresh::start()
{
    // Set before the task starts, so that one ending at once can still clear it.
    m_refreshing = true;
    showIndicator(kPullDistance);
    QCoro::connect(m_refresh(), this, [this] {
        // Cleared first, since hideIndicator leaves the spinner up while a refresh runs.
        m_refreshing = false;
        hideIndicator();
    });
}

void PullToRefresh::hideIndicator()
{
    if (!m_refreshing)
        m_indicator->hide();
}

} // namespace korvan
