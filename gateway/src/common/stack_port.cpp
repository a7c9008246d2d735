/*
 * Binds the server to a loopback port and, when that is not the configured one, carries the change
 * into the config and stack.env. The file is rewritten only after the bind succeeds, since only
 * then is the port certain. If the rewrite fails, the server is closed again, so it never listens
 * on a port the stack folder does not name.
 */
#include "common/stack_port.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QSaveFile>

namespace korvan::gateway {

namespace {

// As many as the stack script scans when it picks a free port.
constexpr int kPortsTried = 200;

QString loopbackUrl(quint16 port)
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

QString writeStackPort(const QString &stackDir, quint16 from, quint16 to)
{
    const QString path = QDir(stackDir).filePath(QStringLiteral("stack.env"));
    QFile current(path);
    if (!current.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path, current.errorString());
    const QByteArray moved = movedGatewayPort(current.readAll(), from, to);
    current.close();
    // Readers never see half a file: the stack script may be reading it while it waits for this gateway.
    QSaveFile file(path);
    // commit() replaces the old file in one step; when an earlier step fails, the old file stays
    // untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(moved) != moved.size() || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace

QByteArray movedGatewayPort(const QByteArray &stackEnv, quint16 from, quint16 to)
{
    // Compared with the whole trimmed line, so another host, or the same address with a path after
    // it, is left alone.
    const QByteArray oldUrl = "SUPABASE_URL=" + loopbackUrl(from).toUtf8();
    QList<QByteArray> lines = stackEnv.split('\n');
    for (QByteArray &line : lines) {
        if (line.trimmed().startsWith("KORVAN_GATEWAY_PORT="))
            line = "KORVAN_GATEWAY_PORT=" + QByteArray::number(to);
        else if (line.trimmed() == oldUrl)
            line = "SUPABASE_URL=" + loopbackUrl(to).toUtf8();
    }
    return lines.join('\n');
}

QString listenOnGatewayPort(QTcpServer &server, GatewayConfig &config)
{
    const quint16 wanted = config.port;
    const int tries = config.stackOwnsPort ? kPortsTried : 1;
    quint16 port = wanted;
    // After 65535 the port wraps to 0, which would let the system choose any port, so the search
    // ends there.
    for (int tried = 0; tried < tries && port != 0; ++tried, ++port) {
        // A skipped port still uses up a try.
        if (port == config.pgPort && port != wanted)
            continue;
        if (server.listen(QHostAddress::LocalHost, port))
            break;
        // Only a port in use is worth another try; other errors, and the last try's, are reported
        // at once.
        if (server.serverError() != QAbstractSocket::AddressInUseError || tried + 1 == tries)
            return QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(server.errorString());
    }
    if (!server.isListening())
        return QStringLiteral("no free port from 127.0.0.1:%1 on").arg(wanted);
    if (server.serverPort() == wanted)
        return {};
    config.port = server.serverPort();
    if (config.publicUrl == loopbackUrl(wanted))
        config.publicUrl = loopbackUrl(config.port);
    const QString problem = writeStackPort(config.stackDir, wanted, config.port);
    if (!problem.isEmpty())
        server.close();
    return problem;
}

} // namespace korvan::gateway
