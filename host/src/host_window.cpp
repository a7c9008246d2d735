/*
 * Ties the engine's life to the top-level window's: creation builds the controller and hands over
 * plug-ins and view, destruction lets it go. A guarded frame callback, not creation, makes the
 * window visible.
 */
#include "host_window.h"

#include "plugins/plugins.h"

#include <QPointer>

namespace korvan::host {

HostWindow::HostWindow(EngineProject project) : m_project(std::move(project)) {}

HostWindow::~HostWindow()
{
    // The base destructor calls this too, but by then the onWindowDestroyed override here can no
    // longer run.
    destroyTopLevelWindow();
}

bool HostWindow::onWindowCreated()
{
    const QRect area = clientArea();
    m_controller = std::make_unique<EngineViewController>(area.width(), area.height(), m_project);
    if (!m_controller->engine() || !m_controller->view())
        return false;
    Engine &engine = *m_controller->engine();
    registerAllPlugins(engine);
    attachChildContent(m_controller->view());
    const QPointer<HostWindow> self = this;
    engine.setNextFrameCallback([self] {
        if (self)
            self->showTopLevelWindow();
    });
    engine.forceRedraw();
    return true;
}

void HostWindow::onWindowDestroyed()
{
    // The engine ends before the event loop does.
    std::unique_ptr<EngineViewController> controller = std::move(m_controller);
}

} // namespace korvan::host
