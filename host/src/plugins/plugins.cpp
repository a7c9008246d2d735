#include "plugins/plugins.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

#include <array>

namespace korvan::host {

DeepLinksPlugin::DeepLinksPlugin()
{
    QDesktopServices::setUrlHandler(kScheme, this, "handleUrl");
}

DeepLinksPlugin::~DeepLinksPlugin()
{
    QDesktopServices::unsetUrlHandler(kScheme);
}

void DeepLinksPlugin::handleUrl(const QUrl &url)
{
    Q_EMIT linkReceived(url.toString());
}

QString FileDialogsPlugin::openFile(const QString &title, const QString &folder, const QString &filter) const
{
    return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
}

QString FileDialogsPlugin::saveFile(const QString &title, const QString &proposedName, const QString &folder) const
{
    return QFileDialog::getSaveFileName(nullptr, title, QDir(folder).filePath(proposedName));
}

QString FileDialogsPlugin::pickFolder(const QString &title, const QString &folder) const
{
    return QFileDialog::getExistingDirectory(nullptr, title, folder);
}

QString PermissionsPlugin::status(const QString &) const
{
    return QStringLiteral("granted");
}

bool PrintingPlugin::printPdf(const QByteArray &pdf, const QString &jobName) const
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0)
            printer.newPage();
        const QRect target = printer.pageLayout().paintRectPixels(printer.resolution());
        painter.drawImage(QPoint(0, 0), document.render(page, target.size()));
    }
    return painter.end();
}

bool UrlLauncherPlugin::canLaunch(const QString &url) const
{
    const QUrl parsed(url);
    return parsed.isValid() && !parsed.scheme().isEmpty();
}

bool UrlLauncherPlugin::launch(const QString &url) const
{
    return canLaunch(url) && QDesktopServices::openUrl(QUrl(url));
}

namespace {

template<typename Plugin>
void registerPlugin(const PluginRegistrar &registrar)
{
    registrar.addPlugin(new Plugin);
}

constexpr std::array<PluginRegistration, 6> kRegistrations{{
    {"app_links", registerPlugin<DeepLinksPlugin>},
    {"file_selector", registerPlugin<FileDialogsPlugin>},
    {"firebase_core", registerPlugin<FirebaseCorePlugin>},
    {"permission_handler", registerPlugin<PermissionsPlugin>},
    {"printing", registerPlugin<PrintingPlugin>},
    {"url_launcher", registerPlugin<UrlLauncherPlugin>},
}};

} // namespace

std::span<const PluginRegistration> pluginRegistrations()
{
    return kRegistrations;
}

void registerAllPlugins(Engine &engine)
{
    for (const PluginRegistration &plugin : pluginRegistrations())
        plugin.registerWith(engine.registrarForPlugin(QString::fromLatin1(plugin.registrarName)));
}

} // namespace korvan::host
