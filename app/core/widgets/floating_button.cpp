/*
 * Moves a button to its page's bottom right corner and raises it over the page's other children,
 * as an event filter that lives as a child of the page. Events from the page, its content, its
 * window and a snack bar all meet in eventFilter(), which picks either a full place() or a mere
 * raiseButton(). The window is looked up again at each show or resize of the page. Events are only
 * observed, so their receivers still get them.
 */
#include "core/widgets/floating_button.h"

#include "core/widgets/snack_bar.h"

#include <QEvent>
#include <QWidget>

namespace korvan {

void FloatingButtonPlacement::keepOnTop(QWidget *button, QWidget *page, int margin)
{
    new FloatingButtonPlacement(button, page, margin);
}

FloatingButtonPlacement::FloatingButtonPlacement(QWidget *button, QWidget *page, int margin)
    : QObject(page), m_button(button), m_page(page), m_margin(margin)
{
    // Nothing is positioned yet: that waits for the page's first Show or Resize. Children already
    // present are followed here, later ones through ChildAdded.
    page->installEventFilter(this);
    for (QObject *child : page->children())
        followContent(child);
}

void FloatingButtonPlacement::followContent(QObject *child)
{
    // The button is left out because its own raise() sends a ZOrderChange, which would otherwise
    // call for another raise.
    if (child != m_button && child->isWidgetType())
        child->installEventFilter(this);
}

void FloatingButtonPlacement::raiseButton()
{
    if (m_button)
        m_button->raise();
}

void FloatingButtonPlacement::place()
{
    if (!m_button)
        return;
    // The size must be settled first, since the corner is computed from it. In an 800 by 600 page
    // with margin 16, a 56 by 56 button starts at 728, 528.
    m_button->adjustSize();
    QRect spot(QPoint(m_page->width() - m_button->width() - m_margin, m_page->height() - m_button->height() - m_margin),
               m_button->size());
    if (const SnackBar *bar = SnackBar::current(m_page); bar && bar->isVisible()) {
        // The bar's geometry is in its parent's coordinates, so it is mapped into the page's
        // before comparing.
        const QRect covered(m_page->mapFrom(bar->parentWidget(), bar->geometry().topLeft()), bar->size());
        if (covered.intersects(spot))
            spot.moveBottom(covered.top() - m_margin);
    }
    m_button->move(spot.topLeft());
    raiseButton();
}

bool FloatingButtonPlacement::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_page && (type == QEvent::Show || type == QEvent::Resize)) {
        // The page learns its window only once it is put in place; the window is where bars appear.
        if (m_window != m_page->window()) {
            if (m_window)
                m_window->removeEventFilter(this);
            m_window = m_page->window();
            if (m_window != m_page)
                m_window->installEventFilter(this);
        }
        place();
    } else if (watched == m_page && type == QEvent::ChildAdded) {
        // A new child is put above every other, the button included.
        followContent(static_cast<QChildEvent *>(event)->child());
        raiseButton();
    } else if (watched != m_page && watched != m_window && type == QEvent::ZOrderChange &&
               static_cast<QWidget *>(watched)->parentWidget() == m_page) {
        raiseButton();
    } else if (watched == m_window && (type == QEvent::ChildPolished || type == QEvent::ChildRemoved)) {
        // A bar is polished as it is shown; then its own moves and its going away are followed.
        if (auto *bar = qobject_cast<SnackBar *>(static_cast<QChildEvent *>(event)->child()))
            bar->installEventFilter(this);
        place();
    } else if (qobject_cast<SnackBar *>(watched) &&
               (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize)) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvan
