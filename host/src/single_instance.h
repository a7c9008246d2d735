#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace korvan::host {

// One running program per user and installation: a second start hands its korvanapp:// link (or
// nothing) to the first over a local socket and ends.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    // What the first program does with a handed-over link; an empty link means "come to the front".
    using LinkHandler = std::function<void(const QString &link)>;

    explicit SingleInstance(QString serverName, QObject *parent = nullptr);

    // The local-socket name of this user's installation in the given folder.
    [[nodiscard]] static QString serverNameFor(const QString &installFolder);
    // The first korvanapp:// argument, else an empty text.
    [[nodiscard]] static QString linkArgument(const QStringList &arguments);

    // True when a running program took the link: this one should end.
    [[nodiscard]] bool forwardToRunning(const QString &link) const;
    // Becomes the running program; the handler receives every link handed over later.
    bool listen(LinkHandler handler);

private:
    void accept();

    QString m_serverName;
    QLocalServer m_server;
    LinkHandler m_handler;
};

} // namespace korvan::host
