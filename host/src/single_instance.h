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

    // Who is running the program, taken from the account rather than the environment.
    [[nodiscard]] static QByteArray currentUserKey();
    // The local-socket name of this user's installation in the given folder.
    [[nodiscard]] static QString serverNameFor(const QString &installFolder,
                                               const QByteArray &userKey = currentUserKey());
    // What a start that handed its link (or nothing) to the running program says on its console.
    [[nodiscard]] static QString forwardedNotice(const QString &link);
    // The first korvanapp:// argument, else an empty text.
    [[nodiscard]] static QString linkArgument(const QStringList &arguments);

    enum class Start {
        // A running program took the link: this one should end.
        forwarded,
        // This is the running program now; later starts hand their links to it.
        listening,
        // Neither: this program runs on its own and later starts will not find it.
        alone,
    };
    // Hands the link to the running program, or else becomes it. Called before anything slow is built,
    // so that a second start close behind finds this one instead of racing it to the name.
    [[nodiscard]] Start start(const QString &link);
    // Where handed-over links go; those that arrived before there was a handler go to it at once.
    void setLinkHandler(LinkHandler handler);
    [[nodiscard]] bool isListening() const { return m_server.isListening(); }

    // True when a running program took the link.
    [[nodiscard]] bool forwardToRunning(const QString &link) const;

private:
    void accept();
    void deliver(const QString &link);

    QString m_serverName;
    QLocalServer m_server;
    LinkHandler m_handler;
    QStringList m_waiting;
};

} // namespace korvan::host
