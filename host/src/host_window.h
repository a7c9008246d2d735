#pragma once

#include "engine.h"
#include "engine_project.h"
#include "top_level_window.h"

#include <memory>

namespace korvan::host {

// The main window: starts the engine with the application, registers the plug-ins, puts the
// engine's view inside and shows itself on the engine's first frame.
class HostWindow final : public TopLevelWindow
{
    Q_OBJECT
public:
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    [[nodiscard]] Engine *engine() const { return m_controller ? m_controller->engine() : nullptr; }

protected:
    bool onWindowCreated() override;
    void onWindowDestroyed() override;

private:
    EngineProject m_project;
    std::unique_ptr<EngineViewController> m_controller;
};

} // namespace korvan::host
