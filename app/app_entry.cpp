#include "core/blocs/launch.h"
#include "core/di/service_locator.h"
#include "core/root/app_main.h"
#include "core/root/engine_entry.h"
#include "core/routes/deep_link_inbox.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

// The one argument the application reads: a korvanapp:// link that the desktop's handler for the
// scheme passed to the program, whose fragment may hold a password link's tokens.
QUrl startLink(const KorvanEngineArgs &args)
{
    for (int i = 0; i < args.argc; ++i) {
        const QString argument = QString::fromUtf8(args.argv[i]);
        if (argument.startsWith(QLatin1String("korvanapp:"), Qt::CaseInsensitive))
            return QUrl(argument);
    }
    return {};
}

// Links that arrive while the program runs (also those a second start hands over) come through the
// host's deep-link plug-in, which the host registers right after this entry returns.
void listenToDeepLinks(QObject *plugins, korvan::DeepLinkInbox *inbox)
{
    if (!plugins)
        return;
    const QPointer<QObject> holder = plugins;
    QTimer::singleShot(0, inbox, [holder, inbox] {
        if (!holder)
            return;
        if (QObject *links = holder->findChild<QObject *>(QStringLiteral("app_links")))
            QObject::connect(links, SIGNAL(linkReceived(QString)), inbox, SLOT(receive(QString)));
    });
}

} // namespace

// The host finds this by name in the library it loads from its data folder.
extern "C" Q_DECL_EXPORT int korvan_app_main(const KorvanEngineArgs *args)
{
    if (!args || !args->view)
        return 1;
    auto inbox = std::make_shared<korvan::DeepLinkInbox>();
    korvan::sl().registerSingleton<korvan::DeepLinkInbox>(inbox);
    listenToDeepLinks(static_cast<QObject *>(args->plugins), inbox.get());
    korvan::launch(korvan::runApplication(static_cast<QWidget *>(args->view), startLink(*args)));
    return 0;
}
