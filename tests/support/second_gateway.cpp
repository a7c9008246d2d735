/*
 * Runs another gateway process over a temporary copy of the stack folder. The constructor picks a
 * port, writes the copied settings and secrets, prepares the process and starts it. start then
 * polls /health, and only a 200 fills m_env, from which running() and url() answer, so callers
 * check running() first. A restart reuses the same folder and port. The functions at the end read
 * figures of a process from /proc and the pid of the stack's own gateway.
 */
#include "second_gateway.h"

#include "blocking_http.h"
#include "clone_paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include <cstdio>
#include <utility>

namespace korvan::testing {

namespace {

QString gatewayBinary()
{
    const QString chosen = qEnvironmentVariable("KORVAN_GATEWAY_BIN");
    if (!chosen.isEmpty())
        return chosen;
    return QDir(QString::fromUtf8(cloneBuildFolder())).filePath(QStringLiteral("gateway/korvan-gateway"));
}

quint16 freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free one. The probe gives it up on return, so that the
    // gateway can bind it.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray keyOf(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    // "PORT = 8080" gives PORT; a line without '=', such as a blank one, gives an empty key.
    return eq < 0 ? QByteArray() : line.left(eq).trimmed();
}

} // namespace

SecondGateway::SecondGateway(const StackFacts &stack, const QHash<QString, QString> &settings)
{
    const QString binary = gatewayBinary();
    // Each early return leaves m_env empty, which is how a caller learns that there is no gateway.
    if (!QFileInfo(binary).isExecutable() || !m_dir.isValid())
        return;
    m_port = freePort();
    StackFacts env = stack;
    env.url = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
    QHash<QString, QString> own = settings;
    // Inserted after the caller's settings were copied, so the port and address chosen here
    // replace any given there.
    own.insert(QStringLiteral("KORVAN_GATEWAY_PORT"), QString::number(m_port));
    own.insert(QStringLiteral("SUPABASE_URL"), env.url);
    if (!writeStackFolder(stack, own))
        return;

    // The copied folder is the only source of settings: a KORVAN_GATEWAY_* variable of the test's own
    // environment would win over it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing variables inside the loop does not disturb the
    // iteration.
    for (const QString &key : environment.keys()) {
        if (key.startsWith(QStringLiteral("KORVAN_GATEWAY_")))
            environment.remove(key);
    }
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(binary);
    m_process.setArguments({QStringLiteral("--stack-dir"), m_dir.path()});
    m_process.setStandardOutputFile(QProcess::nullDevice());
    start(env);
}

void SecondGateway::start(const StackFacts &env)
{
    // Appended to, so that the log of a restarted gateway still holds what it said before.
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("gateway.log")), QIODevice::Append);
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return;
    const QDeadlineTimer deadline(15000);
    // A gateway that exits early, for instance over a bad setting, ends the loop without using up
    // the time.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (send("GET", env.url + QStringLiteral("/health")).status == 200) {
            m_env = env;
            return;
        }
        QThread::msleep(100);
    }
}

void SecondGateway::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Asked to terminate first, so that it can shut down in order; it is killed only after 5 s
        // without an exit.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool SecondGateway::restart()
{
    if (!m_env)
        return false;
    // Taken out of m_env before the stop: if the new start fails, running() is false rather than
    // still showing the old state. The copy keeps the address that start needs.
    const StackFacts env = *std::exchange(m_env, std::nullopt);
    stop();
    start(env);
    return running();
}

bool SecondGateway::writeStackFolder(const StackFacts &stack, const QHash<QString, QString> &settings) const
{
    QFile source(QDir(stack.dir).filePath(QStringLiteral("stack.env")));
    QFile target(m_dir.filePath(QStringLiteral("stack.env")));
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &line : source.readAll().split('\n')) {
        // Drops each line whose key is given anew, a credential's included, so that stack.env does
        // not keep the old value beside the new one.
        if (!settings.contains(QString::fromUtf8(keyOf(line))))
            target.write(line + '\n');
    }
    // A credential goes where the gateway reads credentials: the secrets file.
    const auto isSecret = [](const QString &key) {
        return key.endsWith(QStringLiteral("_TOKEN")) || key.endsWith(QStringLiteral("_PASSWORD"));
    };
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (!isSecret(it.key()))
            target.write((it.key() + u'=' + it.value() + u'\n').toUtf8());
    }
    // Closing flushes the buffered lines to disk before the gateway is started on them.
    target.close();
    const QString secrets = m_dir.filePath(QStringLiteral("secrets.env"));
    // The copy takes over the permissions of the source. Setting them afterwards limits the
    // secrets to the owner and lets the lines below be appended even if the source was read-only.
    if (!QFile::copy(QDir(stack.dir).filePath(QStringLiteral("secrets.env")), secrets) ||
        !QFile::setPermissions(secrets, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    QFile secretsFile(secrets);
    if (!secretsFile.open(QIODevice::Append))
        return false;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        // The leading newline keeps the entry on a line of its own when the copied file does not
        // end with one.
        if (isSecret(it.key()))
            secretsFile.write(('\n' + it.key() + u'=' + it.value() + u'\n').toUtf8());
    }
    return true;
}

SecondGateway::~SecondGateway()
{
    // The gateway has to be gone before its log is read, so that its last words are included, and
    // before m_dir removes the folder it works in.
    stop();
    // What the gateway said still reaches the test's own output, as if it had written there.
    std::fputs(log().constData(), stderr);
}

QByteArray SecondGateway::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("gateway.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

// The number after `field` in one of the process's files of /proc.
qint64 processFigure(qint64 pid, const char *file, QByteArrayView field)
{
    QFile figures(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!figures.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : figures.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

} // namespace

qint64 residentKilobytes(qint64 pid)
{
    return processFigure(pid, "status", "VmRSS:");
}

qint64 peakResidentKilobytes(qint64 pid)
{
    return processFigure(pid, "status", "VmHWM:");
}

qint64 bytesRead(qint64 pid)
{
    // The system may refuse this file for a process of another user; the result is then -1.
    return processFigure(pid, "io", "rchar:");
}

qint64 stackGatewayPid(const StackFacts &stack)
{
    QFile file(QDir(stack.dir).filePath(QStringLiteral("gateway.pid")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Text that is not a number gives 0 too, the same answer as a missing file.
    return file.readAll().trimmed().toLongLong();
}

} // namespace korvan::testing
