/*
 * Reduces the events of one watched window to a single state and emits a signal only when that
 * state changes.
 */
#include "core/lifecycle/app_lifecycle.h"

#include <QEvent>

namespace korvan {

AppLifecycle::AppLifecycle(QObject *parent) : QObject(parent) {}

void AppLifecycle::watch(QWidget *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    // Otherwise the end of a window watched earlier would still report detached.
    disconnect(m_windowGone);
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    m_windowGone = connect(window, &QObject::destroyed, this, [this] { moveTo(AppLifecycleState::detached); });
    // Reads the window's present state at once, as no event may follow for a window already shown
    // or minimised.
    follow();
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            follow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppLifecycle::follow()
{
    // Tested before hidden, so a window that is both minimised and hidden counts as paused.
    if (m_window->isMinimized())
        moveTo(AppLifecycleState::paused);
    else if (m_window->isHidden())
        moveTo(AppLifecycleState::hidden);
    else
        moveTo(AppLifecycleState::resumed);
}

void AppLifecycle::moveTo(AppLifecycleState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

} // namespace korvan
