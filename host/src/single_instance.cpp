#include "single_instance.h"

#include <QCryptographicHash>
#include <QLocalSocket>

namespace korvan::host {

namespace {

constexpr int kConnectMs = 500;
constexpr int kWriteMs = 2000;
// A link is one line; anything longer than this is not one of ours.
constexpr qint64 kMaxLinkBytes = 16 * 1024;

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject *parent) : QObject(parent), m_serverName(std::move(serverName))
{
    // Only this user may talk to the server.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
}

QString SingleInstance::serverNameFor(const QString &installFolder)
{
    const QByteArray user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME")).toUtf8();
    const QByteArray digest =
        QCryptographicHash::hash(user + '\n' + installFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("korvan-") + QString::fromLatin1(digest);
}

QString SingleInstance::linkArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("korvanapp:"), Qt::CaseInsensitive))
            return argument;
    }
    return {};
}

bool SingleInstance::forwardToRunning(const QString &link) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(link.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kWriteMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(LinkHandler handler)
{
    m_handler = std::move(handler);
    // A server left behind by a program that crashed would block the name.
    QLocalServer::removeServer(m_serverName);
    if (!m_server.listen(m_serverName))
        return false;
    connect(&m_server, &QLocalServer::newConnection, this, [this] { accept(); });
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxLinkBytes)
                    socket->abort();
                return;
            }
            const QString link = QString::fromUtf8(socket->readLine(kMaxLinkBytes)).trimmed();
            socket->disconnectFromServer();
            if (m_handler)
                m_handler(link);
        });
    }
}

} // namespace korvan::host
