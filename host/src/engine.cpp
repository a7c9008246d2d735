#include "engine.h"

#include "core/root/engine_entry.h"

#include <QTimer>

#include <cstdio>

namespace korvan::host {

void PluginRegistrar::addPlugin(QObject *plugin) const
{
    plugin->setObjectName(m_name);
    plugin->setParent(m_holder);
}

Engine::Engine(EngineProject project, QObject *parent) : QObject(parent), m_project(std::move(project))
{
    m_plugins.setObjectName(QStringLiteral("plugins"));
}

Engine::~Engine() = default;

bool Engine::run(QWidget *view)
{
    m_library.setFileName(m_project.appLibrary);
    const QString entryName =
        m_project.entryPoint.isEmpty() ? QString::fromLatin1(KORVAN_APP_ENTRY_SYMBOL) : m_project.entryPoint;
    const auto entry = reinterpret_cast<KorvanAppEntry>(m_library.resolve(entryName.toLatin1().constData()));
    if (!entry) {
        std::fprintf(stderr, "Failed to load the application: %s\n", qPrintable(m_library.errorString()));
        return false;
    }
    for (const std::string &argument : m_project.entryArguments)
        m_argumentStorage.emplace_back(argument.data(), static_cast<qsizetype>(argument.size()));
    for (const QByteArray &argument : m_argumentStorage)
        m_argv.push_back(argument.constData());
    const KorvanEngineArgs args{static_cast<int>(m_argv.size()), m_argv.data(), view, &m_plugins};
    return entry(&args) == 0;
}

PluginRegistrar Engine::registrarForPlugin(const QString &name)
{
    return PluginRegistrar(&m_plugins, name);
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame = std::move(callback);
}

void Engine::forceRedraw()
{
    if (m_framePending)
        return;
    m_framePending = true;
    // After the events already queued, so the frame shows what start-up has built so far.
    QTimer::singleShot(0, this, [this] { produceFrame(); });
}

void Engine::produceFrame()
{
    m_framePending = false;
    // Widgets are painted when their window is on screen: what start-up has built so far is painted once,
    // when the callback shows the window. Rendering it into an image first would paint every frame twice.
    if (auto callback = std::exchange(m_nextFrame, nullptr))
        callback();
}

EngineViewController::EngineViewController(int width, int height, const EngineProject &project)
    : m_view(new QWidget), m_engine(std::make_unique<Engine>(project))
{
    m_view->resize(width, height);
    if (!m_engine->run(m_view)) {
        std::fprintf(stderr, "Failed to create view controller.\n");
        m_engine.reset();
        delete m_view.data();
    }
}

EngineViewController::~EngineViewController()
{
    m_engine.reset();
    delete m_view.data();
}

} // namespace korvan::host
