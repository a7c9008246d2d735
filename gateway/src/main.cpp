#include "auth/auth_settings.h"
#include "clone_paths.h"
#include "common/exit_report.h"
#include "common/gateway_config.h"
#include "common/stack_port.h"
#include "gateway_context.h"
#include "http/connection_dispatcher.h"
#include "previews/preview_queue.h"
#include "realtime/realtime_hub.h"
#include "serving_thread.h"
#include "storage/object_files.h"
#include "storage/owed_previews.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

using namespace korvan::gateway;

namespace {

// Everything from the settings to the end of the event loop; returns main's code.
int serve(QCoreApplication &app, const QString &stackDir, const QString &webRoot)
{
    GatewayContext context;
    QString problem;
    try {
        context.config = loadGatewayConfig(QDir(stackDir).absolutePath(), webRoot);
        // A mail transport set up to send its password in the clear stops the gateway here, before any mail.
        problem = auth::loadAuthSettings(context.config).smtp.problem();
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "korvan-gateway: %s\n", qPrintable(problem));
        return 2;
    }
    // PgPool is not thread-safe: each serving thread gets its own share of the connections. The listening
    // thread's realtime hub checks every change once per subscriber identity, so it keeps a whole pool.
    const int threads = context.config.serverThreads;
    PgPool pool(context.config.conninfo(), context.config.realtimePoolLimits());
    context.pool = &pool;
    RateLimiter rateLimits;
    context.rateLimits = &rateLimits;
    SessionCheck sessions(std::chrono::seconds(context.config.sessionCheckSeconds));
    context.sessions = &sessions;
    // Made while this is the only thread: it sets the picture decoders' memory limit in the environment.
    previews::PreviewQueue previewQueue;
    context.previews = &previewQueue;

    // Once for the process, before any serving thread could be writing an upload of its own.
    const storage::ObjectFiles files(context.config.storageRoot);
    files.discardStaleStagedFiles();
    files.restrictExistingPermissions();

    // Bound before anything reads the port or the public address: taking the next free port changes both.
    ConnectionDispatcher dispatcher(context.config.http);
    problem = listenOnGatewayPort(dispatcher, context.config);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "korvan-gateway: %s\n", qPrintable(problem));
        return 1;
    }
    std::vector<std::unique_ptr<ServingThread>> serving;
    for (int i = 0; i < threads; ++i) {
        serving.push_back(std::make_unique<ServingThread>(context));
        dispatcher.addWorker(serving.back()->startServing());
    }
    realtime::installRealtime(dispatcher, context);
    // Photos that waited for a preview when the gateway last stopped.
    storage::makeOwedPreviews(context);

    std::printf("korvan-gateway listening on http://127.0.0.1:%u with %d serving threads\n",
                unsigned(dispatcher.serverPort()), threads);
    std::fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // Every request arms timers and toggles socket notifiers on its thread; Qt's own poll loop does that
    // for less than the GLib main loop (measured: about an eighth more single-row requests per second).
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvan-gateway"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption stackDirOption(QStringLiteral("stack-dir"),
                                            QStringLiteral("Data folder of the local stack."), QStringLiteral("dir"));
    const QDir clone(QString::fromUtf8(korvan::cloneSourceFolder()));
    const QCommandLineOption webRootOption(QStringLiteral("web-root"),
                                           QStringLiteral("Folder of the public web pages."), QStringLiteral("dir"),
                                           clone.filePath(QStringLiteral("web/public")));
    parser.addOptions({stackDirOption, webRootOption});
    parser.process(app);
    if (!parser.isSet(stackDirOption)) {
        std::fprintf(stderr, "korvan-gateway: --stack-dir is required\n");
        return 2;
    }

    // A server outlives the peers it writes to: a write into a socket or pipe whose reader has gone (its log run
    // through a pipe into a program that ended) fails where it is made, instead of ending the gateway with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // From here on, whatever ends the gateway says so in its log, as the stack script reads it.
    reportEveryEnd();
    const int code = serve(app, parser.value(stackDirOption), parser.value(webRootOption));
    reportEndOfMain(code);
    return code;
}
