#include "korvan_program.h"

#include "engine_project.h"
#include "host_logic.h"
#include "host_window.h"
#include "single_instance.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QUrl>

#include <cstdio>

namespace korvan::host {

int runKorvanProgram(const WindowReady &windowReady)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVAN_VERSION));
    // Every window of the program, dialogs included, shows its icon; the desktop pairs the windows
    // with the entry that registers the program.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/korvan.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvanapp"));

    // A second start (for example a korvanapp:// link opened by the desktop) hands its link to the
    // program already running and ends. The name is claimed before the window is built, so that a
    // start close behind this one finds it rather than opening a window of its own.
    SingleInstance instance(SingleInstance::serverNameFor(QCoreApplication::applicationDirPath()));
    const QString link = SingleInstance::linkArgument(QCoreApplication::arguments());
    if (instance.start(link) == SingleInstance::Start::forwarded) {
        // Whoever started this one (a terminal, the desktop's link handler) learns where it went.
        std::fputs(qPrintable(SingleInstance::forwardedNotice(link) + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
        return 0;
    }

    // The data folder sits beside the program, wherever it was started from.
    EngineProject project =
        EngineProject::onDataFolder(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    project.entryArguments = collectCommandLineArguments(QCoreApplication::arguments());

    HostWindow window(project);
    if (windowReady)
        windowReady(window);
    if (!window.createTopLevelWindow(QStringLiteral("korvan"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    window.setQuitWhenClosed(true);
    // A handed-over link goes where the program's own links go: the deep-link plug-in.
    instance.setLinkHandler([&window](const QString &handed) {
        window.activateWindow();
        window.raise();
        if (!handed.isEmpty())
            QDesktopServices::openUrl(QUrl(handed));
    });
    return QCoreApplication::exec() == 0 ? 0 : 1;
}

} // namespace korvan::host
