#include "common/gateway_config.h"
#include "gateway_app.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QTcpServer>

#include <cstdio>
#include <exception>

using namespace korvan::gateway;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvan-gateway"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption stackDirOption(QStringLiteral("stack-dir"), QStringLiteral("Data folder of the local stack."),
                                            QStringLiteral("dir"));
    const QCommandLineOption webRootOption(QStringLiteral("web-root"), QStringLiteral("Folder of the public web pages."),
                                           QStringLiteral("dir"), QStringLiteral(KORVAN_DEFAULT_WEB_ROOT));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                       QStringLiteral("Port to listen on instead of the stack's (a second instance)."),
                                       QStringLiteral("port"));
    parser.addOptions({stackDirOption, webRootOption, portOption});
    parser.process(app);
    if (!parser.isSet(stackDirOption)) {
        std::fprintf(stderr, "korvan-gateway: --stack-dir is required\n");
        return 2;
    }

    GatewayContext context;
    try {
        context.config = loadGatewayConfig(QDir(parser.value(stackDirOption)).absolutePath(), parser.value(webRootOption));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "korvan-gateway: %s\n", error.what());
        return 2;
    }
    if (parser.isSet(portOption))
        context.config.port = quint16(parser.value(portOption).toUInt());
    PgPool pool(context.config.conninfo(), context.config.poolLimits());
    context.pool = &pool;

    HttpServer server;
    server.setMaxBodyBytes(context.config.maxBodyBytes);
    installServices(server, context);

    auto *listener = new QTcpServer(&server);
    if (!listener->listen(QHostAddress::LocalHost, context.config.port)) {
        std::fprintf(stderr, "korvan-gateway: cannot listen on 127.0.0.1:%u: %s\n", unsigned(context.config.port),
                     qPrintable(listener->errorString()));
        return 1;
    }
    server.bind(listener);
    std::printf("korvan-gateway listening on http://127.0.0.1:%u\n", unsigned(listener->serverPort()));
    std::fflush(stdout);
    return app.exec();
}
