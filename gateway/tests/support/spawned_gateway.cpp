/*
 * Starts a gateway for one test and reads facts about gateway processes from /proc and the stack
 * folder. start hands out an object only after /health has answered with 200, so a caller that
 * holds one has had a working gateway. On a later failure the object is dropped inside start, and
 * its destructor stops whatever was launched.
 */
#include "spawned_gateway.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

namespace korvan::gateway::testing {

namespace {

// A path from the environment is returned unchecked, as start tests whether it can be executed. An
// empty result means that nothing was found.
QString gatewayBinary()
{
    const QString explicitPath = qEnvironmentVariable("KORVAN_GATEWAY_BIN");
    if (!explicitPath.isEmpty())
        return explicitPath;
    const QString buildDir = qEnvironmentVariable("KORVAN_BUILD_DIR");
    if (!buildDir.isEmpty())
        return QDir(buildDir).filePath(QStringLiteral("gateway/korvan-gateway"));
    // Test executables live in <build>/tests/<area> or <build>/gateway/tests.
    for (const QString relative : {QStringLiteral("../../gateway/korvan-gateway"), QStringLiteral("../korvan-gateway")}) {
        // From <build>/tests/<area> the first path leads to <build>/gateway/korvan-gateway, and
        // from <build>/gateway/tests the second leads to the same file.
        const QString candidate = QDir(QCoreApplication::applicationDirPath()).filePath(relative);
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    }
    return {};
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The listener closes on return, so the gateway can bind the port.
    return probe.serverPort();
}

} // namespace

std::unique_ptr<SpawnedGateway> SpawnedGateway::start(const StackEnv &stack, const QHash<QString, QString> &settings)
{
    const QString binary = gatewayBinary();
    if (binary.isEmpty() || !QFileInfo(binary).isExecutable())
        return nullptr;
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<SpawnedGateway> gateway(new SpawnedGateway);
    gateway->m_port = freePort();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVAN_GATEWAY_PORT"), QString::number(gateway->m_port));
    // Applied after the port, which settings must not contain: url() uses m_port.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        environment.insert(it.key(), it.value());
    gateway->m_process.setProcessEnvironment(environment);
    gateway->m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gateway->m_process.setStandardOutputFile(QProcess::nullDevice());
    gateway->m_process.start(binary, {QStringLiteral("--stack-dir"), stack.dir});
    if (!gateway->m_process.waitForStarted(5000))
        return nullptr;
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (send("GET", gateway->url() + QStringLiteral("/health")).status == 200)
            return gateway;
        // Without this check a gateway that exits at startup would cost the full 15 s.
        if (gateway->m_process.state() != QProcess::Running)
            return nullptr;
        QThread::msleep(100);
    }
    return nullptr;
}

SpawnedGateway::~SpawnedGateway()
{
    m_process.terminate();
    // Gives the gateway 5 s to end by itself before it is killed.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

qint64 residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmRSS:   51200 kB" loses its 6-character label, is trimmed to "51200 kB" and split at
        // the space, which gives 51200. A process without this line, such as a zombie, gives -1.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

qint64 stackGatewayPid(const StackEnv &stack)
{
    QFile file(QDir(stack.dir).filePath(QStringLiteral("gateway.pid")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Content that is not a number also gives 0.
    return file.readAll().trimmed().toLongLong();
}

} // namespace korvan::gateway::testing
