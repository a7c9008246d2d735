/*
 * Runs a gateway in a temporary stack folder built from the running stack's files. The constructor
 * finds the binary, picks a port, writes stack.env, copies secrets.env and only then starts the
 * process, which reads that folder. running() turns true only once /health answers with 200; an
 * early return leaves it false.
 */
#include "second_gateway.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>

namespace korvan::gateway::testing {

SecondGateway::SecondGateway(const StackEnv &env, const QList<QPair<QString, QString>> &settings)
{
    QString binary = qEnvironmentVariable("KORVAN_GATEWAY_BIN");
    if (binary.isEmpty()) {
        QFile pidFile(QDir(env.dir).filePath(QStringLiteral("gateway.pid")));
        // The exe link names the file that the running gateway was started from. Linux adds "
        // (deleted)" once that file is removed or replaced, and without the suffix the path leads
        // to a rebuilt binary.
        if (pidFile.open(QIODevice::ReadOnly))
            binary = QFileInfo(QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(pidFile.readAll().trimmed())))
                         .symLinkTarget()
                         .remove(QStringLiteral(" (deleted)"));
    }
    if (binary.isEmpty() || !QFileInfo(binary).isExecutable() || !m_dir.isValid())
        return;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    // Frees the port for the gateway to bind.
    probe.close();
    m_url = QStringLiteral("http://127.0.0.1:%1").arg(port);

    QFile source(QDir(env.dir).filePath(QStringLiteral("stack.env")));
    QFile target(m_dir.filePath(QStringLiteral("stack.env")));
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return;
    for (const QByteArray &line : source.readAll().split('\n')) {
        // The port and URL are written anew below, and KORVAN_AUTH_ keys enter the new file only
        // through settings.
        if (line.startsWith("KORVAN_GATEWAY_PORT=") || line.startsWith("SUPABASE_URL=") || line.startsWith("KORVAN_AUTH_"))
            continue;
        target.write(line + '\n');
    }
    target.write("KORVAN_GATEWAY_PORT=" + QByteArray::number(port) + "\nSUPABASE_URL=" + m_url.toUtf8() + '\n');
    // Other keys are not filtered out above, so one that the stack sets too appears twice, the
    // given value later.
    for (const auto &[key, value] : settings)
        target.write((key + u'=' + value + u'\n').toUtf8());
    // Flushes the file before the gateway starts.
    target.close();
    const QString secrets = m_dir.filePath(QStringLiteral("secrets.env"));
    QFile::copy(QDir(env.dir).filePath(QStringLiteral("secrets.env")), secrets);
    QFile::setPermissions(secrets, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(binary, {QStringLiteral("--stack-dir"), m_dir.path()});
    // Up to 100 tries with 100 ms between them, about 10 s plus the requests' own time; a process
    // that has exited ends the loop early.
    for (int attempt = 0; attempt < 100 && m_process.state() != QProcess::NotRunning; ++attempt) {
        if (send("GET", m_url + QStringLiteral("/health")).status == 200) {
            m_running = true;
            return;
        }
        QThread::msleep(100);
    }
}

SecondGateway::~SecondGateway()
{
    m_process.terminate();
    // A gateway still running after this is killed by QProcess's destructor. m_process is declared
    // after m_dir and so goes first, before the folder is removed.
    m_process.waitForFinished(5000);
}

} // namespace korvan::gateway::testing
