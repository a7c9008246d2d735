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
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

#include <cstdio>

namespace korvan::host {

namespace {

// Draws an SVG file at whatever size is asked, through Qt Svg, which the program's own icons load anyway. A QIcon made
// from the file would look up and load Qt's SVG icon-engine plugin for this one icon, about half a megabyte more
// memory at every start.
class SvgIconEngine final : public QIconEngine
{
public:
    explicit SvgIconEngine(QString path) : m_path(std::move(path)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        QSvgRenderer(m_path).render(painter, rect);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, pixmap.rect(), mode, state);
        return pixmap;
    }

    [[nodiscard]] QIconEngine *clone() const override { return new SvgIconEngine(m_path); }

private:
    QString m_path;
};

} // namespace

int runKorvanProgram(const WindowReady &windowReady)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVAN_VERSION));
    // Every window of the program, dialogs included, shows its icon; the desktop pairs the windows
    // with the entry that registers the program.
    QGuiApplication::setWindowIcon(QIcon(new SvgIconEngine(QStringLiteral(":/icons/korvan.svg"))));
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
