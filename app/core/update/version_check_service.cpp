/*
 * Reads the `app_config` table and turns the row of one platform into an update verdict.
 * verdictFor() does the query and hands the rows to judge(), which decides from its arguments
 * alone, without the network. quietVerdictFor() wraps verdictFor(), logging an exception and
 * giving an empty verdict instead. The two public checks choose between these paths.
 */
#include "core/update/version_check_service.h"

#include "core/data/app_exception.h"
#include "core/di/service_locator.h"
#include "core/logging/log.h"
#include "core/update/version_text.h"

#include <supabase/client.h>

#include <QJsonObject>

#include <stdexcept>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing or null column reads as empty text, which judge() fills with defaults where it needs
// them. Another type throws, so a number stored in a version column is reported instead of being
// taken for an empty one.
QString textColumn(const QJsonObject &row, const QString &column)
{
    const QJsonValue value = row.value(column);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw std::runtime_error(u"la colonna %1 non è un testo"_s.arg(column).toStdString());
    return value.toString();
}

} // namespace

QString VersionCheckService::currentPlatformKey()
{
#if defined(Q_OS_WIN)
    return u"windows"_s;
#elif defined(Q_OS_MACOS)
    return u"macos"_s;
#else
    // Any system other than Windows and macOS reads the Linux row.
    return u"linux"_s;
#endif
}

VersionCheckService::VersionCheckService(std::shared_ptr<supabase::Client> client, QString platform)
    : m_client(std::move(client)), m_platform(std::move(platform))
{
}

VersionCheckService::VersionCheckService() : VersionCheckService(sl().get<supabase::Client>()) {}

// The first row of the platform decides, and later ones for the same platform are not looked at.
// Only the row's side is trimmed and lower-cased, so the platform must be passed in that form
// already.
std::optional<UpdateInfo> VersionCheckService::judge(const QJsonArray &rows, const QString &platform,
                                                     const QString &runningVersion)
{
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        if (textColumn(row, u"platform"_s).trimmed().toLower() != platform)
            continue;
        // Without a minimum, 0.0.0 stands in and forces nobody to update. Without a latest version
        // the minimum takes its place, so such a row gives a mandatory verdict or none, but not an
        // optional one.
        const QString minimum =
            textColumn(row, u"min_version"_s).isEmpty() ? u"0.0.0"_s : textColumn(row, u"min_version"_s);
        const QString latest =
            textColumn(row, u"latest_version"_s).isEmpty() ? minimum : textColumn(row, u"latest_version"_s);
        const UpdateInfo found{.latestVersion = latest,
                               .minVersion = minimum,
                               .downloadUrl = textColumn(row, u"download_url"_s),
                               .installerSha256 = textColumn(row, u"installer_sha256"_s).trimmed().toLower()};
        // An empty version would compare as 0 and make nearly any minimum look like a mandatory
        // update, so it is an error instead.
        if (cleanVersion(runningVersion).isEmpty())
            throw std::runtime_error("la versione del programma non è leggibile");
        const QString running = cleanVersion(runningVersion);
        // The minimum is tested first because a version below it is normally below the latest too.
        // With minimum 1.3.0 and latest 1.5.0, a running 1.2.0 must update, 1.4.0 may, and 1.5.0
        // gets no verdict.
        if (isVersionLower(running, cleanVersion(minimum))) {
            UpdateInfo mandatory = found;
            mandatory.type = UpdateType::mandatory;
            return mandatory;
        }
        if (isVersionLower(running, cleanVersion(latest))) {
            UpdateInfo optional = found;
            optional.type = UpdateType::optional;
            return optional;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<UpdateInfo>> VersionCheckService::checkUpdateOrFail() const
{
    return verdictFor(m_client, m_platform);
}

// The coroutines hold their own copies: a caller may well drop the service as soon as it has the task.
QCoro::Task<std::optional<UpdateInfo>> VersionCheckService::verdictFor(std::shared_ptr<supabase::Client> client,
                                                                       QString platform)
{
    QJsonArray rows;
    std::optional<QString> failure;
    try {
        const supabase::QueryResult result =
            co_await client->from(u"app_config"_s)
                .select(u"platform, min_version, latest_version, download_url, installer_sha256"_s)
                .execute();
        rows = result.rows();
    } catch (const std::exception &error) {
        // A recognised connection failure has its own text; anything else keeps the original
        // message behind a general sentence.
        failure = connectionFailureText(error).value_or(u"Impossibile leggere le versioni disponibili: "_s +
                                                        QString::fromUtf8(error.what()));
    }
    if (failure)
        throw AppException(*failure);
    // Outside the try block, so an error thrown by judge() reaches the caller as it is, without
    // the sentence about reading the versions.
    co_return judge(rows, platform, runningVersionName());
}

QCoro::Task<std::optional<UpdateInfo>> VersionCheckService::checkUpdate() const
{
    return quietVerdictFor(m_client, m_platform);
}

QCoro::Task<std::optional<UpdateInfo>> VersionCheckService::quietVerdictFor(std::shared_ptr<supabase::Client> client,
                                                                            QString platform)
{
    std::optional<UpdateInfo> verdict;
    try {
        verdict = co_await verdictFor(std::move(client), std::move(platform));
    } catch (const std::exception &failure) {
        logLine(u"Errore durante il check versione: "_s + QString::fromUtf8(failure.what()));
    }
    co_return verdict;
}

} // namespace korvan
