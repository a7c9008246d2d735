#pragma once

#include "engine_project.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace korvan::host {

// Where a plug-in puts itself so the application can find it: under its registrar name, as a
// child of the engine's plug-in holder.
class PluginRegistrar final
{
public:
    PluginRegistrar(QObject *holder, QString name) : m_holder(holder), m_name(std::move(name)) {}

    void addPlugin(QObject *plugin) const;
    [[nodiscard]] const QString &name() const { return m_name; }

private:
    QObject *m_holder;
    QString m_name;
};

// Loads the application library from the project and runs its entry on this thread's event loop.
class Engine final : public QObject
{
    Q_OBJECT
public:
    explicit Engine(EngineProject project, QObject *parent = nullptr);
    ~Engine() override;

    // Loads the library and calls its entry with the arguments and the view to fill.
    [[nodiscard]] bool run(QWidget *view);

    [[nodiscard]] PluginRegistrar registrarForPlugin(const QString &name);
    [[nodiscard]] QObject *plugins() { return &m_plugins; }

    // The callback runs once, after the engine has rendered its next frame.
    void setNextFrameCallback(std::function<void()> callback);
    // Schedules a frame even when nothing changed.
    void forceRedraw();

private:
    void produceFrame();

    EngineProject m_project;
    QLibrary m_library;
    QObject m_plugins;
    std::vector<QByteArray> m_argumentStorage;
    std::vector<const char *> m_argv;
    std::function<void()> m_nextFrame;
    bool m_framePending = false;
};

// Owns one engine and the view it draws into; gone with it, the engine ends.
class EngineViewController final
{
public:
    EngineViewController(int width, int height, const EngineProject &project);
    ~EngineViewController();
    EngineViewController(const EngineViewController &) = delete;
    EngineViewController &operator=(const EngineViewController &) = delete;

    [[nodiscard]] Engine *engine() const { return m_engine.get(); }
    [[nodiscard]] QWidget *view() const { return m_view; }

private:
    // The view is handed to the window as its child, so the window may delete it first.
    QPointer<QWidget> m_view;
    std::unique_ptr<Engine> m_engine;
};

} // namespace korvan::host
