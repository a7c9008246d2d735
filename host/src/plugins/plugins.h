#pragma once

#include "engine.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <span>

namespace korvan::host {

// Opens korvanapp:// links handed to the program and tells the application about them.
class DeepLinksPlugin final : public QObject
{
    Q_OBJECT
public:
    static inline const QString kScheme = QStringLiteral("korvanapp");
    DeepLinksPlugin();
    ~DeepLinksPlugin() override;
    Q_INVOKABLE void handleUrl(const QUrl &url);
Q_SIGNALS:
    void linkReceived(const QString &link);
};

// The system's open, save and folder dialogs.
class FileDialogsPlugin final : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QString openFile(const QString &title, const QString &folder, const QString &filter) const;
    Q_INVOKABLE QString saveFile(const QString &title, const QString &proposedName, const QString &folder) const;
    Q_INVOKABLE QString pickFolder(const QString &title, const QString &folder) const;
};

// Stands in for the Firebase core plug-in: the application never calls it, and this build has no
// Firebase SDK to start, so it only answers that nothing was initialised.
class FirebaseCorePlugin final : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE bool isInitialized() const { return false; }
};

// A desktop grants what it has: there is nothing to ask the user for.
class PermissionsPlugin final : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QString status(const QString &permission) const;
};

// Prints a PDF document through the system's print dialog.
class PrintingPlugin final : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE bool printPdf(const QByteArray &pdf, const QString &jobName) const;
};

// Opens web, mail and phone links with the system's handler.
class UrlLauncherPlugin final : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE bool canLaunch(const QString &url) const;
    Q_INVOKABLE bool launch(const QString &url) const;
};

struct PluginRegistration
{
    const char *registrarName;
    void (*registerWith)(const PluginRegistrar &registrar);
};

// The six plug-ins in the order they must be registered.
[[nodiscard]] std::span<const PluginRegistration> pluginRegistrations();

// Registers every plug-in with the engine, in order.
void registerAllPlugins(Engine &engine);

} // namespace korvan::host
