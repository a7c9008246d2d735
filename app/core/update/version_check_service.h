#pragma once

#include "core/update/update_info.h"

#include <QJsonArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace supabase {
class Client;
}

namespace korvan {

// Compares the running version with the rows of `app_config` for this build's platform.
class VersionCheckService final
{
public:
    // The platform key this build reads: its own operating system, chosen when it is compiled, so a Linux
    // build never acts on the Windows rows (nor the other way round).
    [[nodiscard]] static QString currentPlatformKey();

    explicit VersionCheckService(std::shared_ptr<supabase::Client> client, QString platform = currentPlatformKey());
    // With the registry's backend client.
    VersionCheckService();

    // A verdict of type optional or mandatory, or none: up to date, no row for the platform, or any failure
    // (logged). For the overlay, which must stay quiet when the table cannot be read.
    [[nodiscard]] QCoro::Task<std::optional<UpdateInfo>> checkUpdate() const;
    // The same check, but a failure to read the table is thrown as an AppException in Italian: a check the
    // user asked for must not pass a failure off as "up to date".
    [[nodiscard]] QCoro::Task<std::optional<UpdateInfo>> checkUpdateOrFail() const;

    // The verdict for the rows as read, the running version given; throws on a column of the wrong type.
    [[nodiscard]] static std::optional<UpdateInfo> judge(const QJsonArray &rows, const QString &platform,
                                                         const QString &runningVersion);

private:
    [[nodiscard]] static QCoro::Task<std::optional<UpdateInfo>> verdictFor(std::shared_ptr<supabase::Client> client,
                                                                           QString platform);
    [[nodiscard]] static QCoro::Task<std::optional<UpdateInfo>>
    quietVerdictFor(std::shared_ptr<supabase::Client> client, QString platform);

    std::shared_ptr<supabase::Client> m_client;
    QString m_platform;
};

} // namespace korvan
