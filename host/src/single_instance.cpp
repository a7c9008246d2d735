#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>

#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace korvan::host {

namespace {

constexpr int kConnectMs = 500;
constexpr int kWriteMs = 2000;
// Long enough for another start to connect, find nobody and listen.
constexpr int kTurnMs = 3000;
// A link is one line; anything longer than this is not one of ours.
constexpr qint64 kMaxLinkBytes = 16 * 1024;

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
    // Only this user may talk to the server.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] { accept(); });
}

QByteArray SingleInstance::currentUserKey()
{
#ifdef Q_OS_UNIX
    // The account itself, not a variable the environment may lack or fake.
    return "uid:" + QByteArray::number(qulonglong(::getuid()));
#else
    // Each Windows account has a profile folder of its own.
    return "home:" + QDir::homePath().toUtf8();
#endif
}

QString SingleInstance::serverNameFor(const QString &installFolder, const QByteArray &userKey)
{
    const QByteArray digest =
        QCryptographicHash::hash(userKey + '\n' + installFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("korvan-") + QString::fromLatin1(digest);
}

QString SingleInstance::forwardedNotice(const QString &link)
{
    if (link.isEmpty())
        return QStringLiteral("KORVAN è già aperto: la finestra in esecuzione è stata portata in primo piano.");
    return QStringLiteral("KORVAN è già aperto: il link è stato passato alla finestra in esecuzione.");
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

SingleInstance::Start SingleInstance::start(const QString &link)
{
    if (forwardToRunning(link))
        return Start::forwarded;
    // Starts that found nobody take turns at claiming the name: on Unix a second listen would quietly
    // replace the first one's socket instead of failing, so two of them must never both get this far.
    QLockFile turn(QDir(QDir::tempPath()).filePath(m_serverName + QStringLiteral(".lock")));
    if (!turn.tryLock(kTurnMs))
        return forwardToRunning(link) ? Start::forwarded : Start::alone;
    // The start whose turn came first may be listening by now.
    if (forwardToRunning(link))
        return Start::forwarded;
    if (m_server.listen(m_serverName))
        return Start::listening;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return Start::alone;
    // The name is taken: either a program is there but was slow to answer, or one that crashed left its
    // server behind. Only when nobody answers is the name free to take over.
    if (forwardToRunning(link))
        return Start::forwarded;
    QLocalServer::removeServer(m_serverName);
    return m_server.listen(m_serverName) ? Start::listening : Start::alone;
}

void SingleInstance::setLinkHandler(LinkHandler handler)
{
    m_handler = std::move(handler);
    const QStringList waiting = std::exchange(m_waiting, {});
    for (const QString &link : waiting)
        deliver(link);
}

void SingleInstance::deliver(const QString &link)
{
    if (m_handler)
        m_handler(link);
    else
        m_waiting << link;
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
            deliver(link);
        });
    }
}

} // namespace korvan::host
