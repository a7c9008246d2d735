#pragma once

#include "core/update/installer_platform.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace korvan {

// An installer the program will not start, whatever the user retries: the link is not https, no checksum is
// published, or the file does not match it. Only the download through the browser is left.
class InstallerRefused final : public std::runtime_error
{
public:
    explicit InstallerRefused(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    [[nodiscard]] const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// Downloads the installer of a new version, checks it against the SHA-256 published beside the version
// and hands it to the platform to run, after which the program ends. It returns only by failing: every
// failure is an AppException or an InstallerRefused whose text the dialog or the overlay shows.
class AutoUpdateService final
{
public:
    using Progress = std::function<void(double fraction, const QString &status)>;

    static inline const QString kInstallerName = QStringLiteral("KorvanInstaller_Update.exe");
    // An unattended install, without message boxes and without restarting the computer.
    static inline const QStringList kInstallerArguments{
        QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/NORESTART")};

    explicit AutoUpdateService(std::shared_ptr<InstallerPlatform> platform = InstallerPlatform::native(),
                               std::chrono::milliseconds pauseBeforeStart = std::chrono::milliseconds(500));

    // Certificate authorities trusted besides the system's (a test server's own certificate).
    void addTrustedCertificates(const QList<QSslCertificate> &certificates) { m_trusted += certificates; }

    // Only an https link is fetched, into a folder of its own that only this user can read; the file is
    // started only when its SHA-256 equals `expectedSha256` (hex), and never when none is published.
    QCoro::Task<> downloadAndApplyUpdate(QString link, QString expectedSha256, Progress onProgress);

    // The status line of a download with `received` bytes of `total` (below 1: not given).
    [[nodiscard]] static std::pair<double, QString> progressOf(qint64 received, qint64 total);

private:
    std::shared_ptr<InstallerPlatform> m_platform;
    std::chrono::milliseconds m_pauseBeforeStart;
    QList<QSslCertificate> m_trusted;
};

} // namespace korvan
