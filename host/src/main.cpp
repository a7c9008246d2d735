#include "engine_project.h"
#include "host_logic.h"
#include "host_window.h"
#include "single_instance.h"
#include "startup_probe.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QUrl>

#ifdef Q_OS_WIN
#define NOMINMAX
#include <windows.h>
#include <objbase.h>
#include <io.h>

#include <cstdio>
#include <iostream>

namespace {

// Under a debugger started from no console, diagnostics still need somewhere to go.
void attachDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

} // namespace
#endif

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
#ifdef Q_OS_WIN
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        attachDebugConsole();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVAN_VERSION));
    // Every window of the program, dialogs included, shows its icon; the desktop pairs the windows
    // with the entry that registers the program.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/korvan.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvanapp"));
    using namespace korvan::host;

    // A second start (for example a korvanapp:// link opened by the desktop) hands its link to the
    // program already running and ends. The name is claimed before the window is built, so that a
    // start close behind this one finds it rather than opening a window of its own.
    SingleInstance instance(SingleInstance::serverNameFor(QCoreApplication::applicationDirPath()));
    if (instance.start(SingleInstance::linkArgument(QCoreApplication::arguments())) == SingleInstance::Start::forwarded)
        return 0;

    // The data folder sits beside the program, wherever it was started from.
    EngineProject project =
        EngineProject::onDataFolder(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    project.entryArguments = collectCommandLineArguments(QCoreApplication::arguments());

    HostWindow window(project);
    armStartupProbe(window, sinceStart);
    if (!window.createTopLevelWindow(QStringLiteral("korvan"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    window.setQuitWhenClosed(true);
    // A handed-over link goes where the program's own links go: the deep-link plug-in.
    instance.setLinkHandler([&window](const QString &link) {
        window.activateWindow();
        window.raise();
        if (!link.isEmpty())
            QDesktopServices::openUrl(QUrl(link));
    });
    const int exitCode = application.exec();
#ifdef Q_OS_WIN
    CoUninitialize();
#endif
    return exitCode == 0 ? 0 : 1;
}
