/*
 * Starts the application in a fixed order: logging first, so that later failures can be reported,
 * then the locale, the environment file, the awaited setup, the start address and last the root
 * widget. A failed environment file is logged and the start goes on. A failed setup is logged and
 * ends the start.
 */
#include "core/root/app_main.h"

#include "core/config/dot_env.h"
#include "core/data/app_exception.h"
#include "core/di/service_locator.h"
#include "core/logging/log.h"
#include "core/root/korvan_app.h"
#include "core/root/root_providers.h"
#include "core/root/service_registry_init.h"
#include "core/root/start_address.h"
#include "l10n/toolkit_translations.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

void mountRoot(QWidget *view)
{
    // A widget holds one layout at a time, so an existing one is reused with its own margins.
    QLayout *layout = view->layout();
    if (!layout) {
        layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(new KorvanApp(makeRootProviders(), view));
}

// Dates, numbers and Qt's own controls speak Italian.
void useItalian()
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    (void)installToolkitTranslations();
}

DotEnv loadEnv()
{
    DotEnv env;
    try {
        env.load(DotEnv::defaultFilePath());
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Impossibile caricare il file .env: ") + errorText(error));
    }
    return env;
}

} // namespace

QCoro::Task<> runApplication(QWidget *view, QUrl startAddress)
{
    // The view can be destroyed while the setup is awaited; the guarded pointer then reads null
    // and nothing is mounted.
    const QPointer<QWidget> target = view;
    installConsoleLogging();
    useItalian();
    const DotEnv env = loadEnv();
    try {
        co_await init(env);
    } catch (const std::exception &error) {
        // Without configuration there is no backend to talk to: nothing is shown.
        logLine(u"PlatformDispatcher error caught: "_s + errorText(error));
        co_return;
    }
    sl().registerSingleton<StartAddress>(std::make_shared<StartAddress>(StartAddress::from(startAddress)));
    if (target)
        mountRoot(target);
}

} // namespace korvan
