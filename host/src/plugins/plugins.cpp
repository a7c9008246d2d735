/*
 * Puts Qt's desktop services, its file dialogs and the PDF printing support behind plug-in
 * objects, and registers them with the engine. registerAllPlugins walks a fixed table, gets a
 * registrar under each row's name and lets the row's function create the plug-in there. The URL
 * handler is process-wide, so links opened by other code reach the deep-link plug-in too.
 */
#include "plugins/plugins.h"

#include "core/printing/pdf_support.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QPagedPaintDevice>
#include <QPainter>

#include <array>

namespace korvan::host {

DeepLinksPlugin::DeepLinksPlugin()
{
    // Qt looks the method up by this name at run time, so renaming handleUrl or making it
    // non-invokable breaks links without a compile error.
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
    const korvan::PdfSupport &support = korvan::pdfSupport();
    const std::unique_ptr<korvan::PdfDocument> document = support.open(pdf);
    if (!document->isReady() || document->pageCount() == 0)
        return false;
    const auto printOn = [&document](korvan::Printer &printer) {
        QPagedPaintDevice &pages = printer.pages();
        QPainter painter;
        if (!painter.begin(&pages))
            return false;
        for (int page = 0; page < document->pageCount(); ++page) {
            // The device already starts on its first page, so a three-page document calls newPage
            // twice; an unconditional call would put a blank sheet first.
            if (page > 0)
                pages.newPage();
            const QRect target = pages.pageLayout().paintRectPixels(pages.logicalDpiX());
            painter.drawImage(QPoint(0, 0), document->render(page, target.size()));
        }
        return painter.end();
    };
    // Over no page of the program, so there is no page for the wait to outlive.
    const auto waitOverNoPage = [](QDialog &dialog) { return dialog.exec() == QDialog::Accepted; };
    return support.printWithDialog(nullptr, QString(), jobName, printOn, waitOverNoPage);
}

bool UrlLauncherPlugin::canLaunch(const QString &url) const
{
    const QUrl parsed(url);
    // "example.com/a" parses as a valid relative URL but has no scheme, so it is refused; whether
    // a handler exists is not checked.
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

// Table order is registration order. The size must match the rows: with fewer than 6, the rest
// would hold null pointers that registerAllPlugins would follow.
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
