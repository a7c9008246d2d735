/*
 * Turns the stack's key/value settings and the gateway's config into one filled AuthSettings.
 * loadAuthSettings reads the pairs from the stack directory and hands them to authSettingsFrom,
 * which works on a plain hash and opens no file itself. Text with a fallback is trimmed before it
 * is tested for emptiness, while numbers are read into fields that already hold their initial
 * values. The public URL, the token secret and the token lifetime come from the config alone.
 */
#include "auth/auth_settings.h"

#include <stack_settings/stack_settings.h>

namespace korvan::gateway::auth {

namespace {

// Only blank or unset text takes the fallback. Any other unlisted word means false, even where the
// fallback is true: " Yes " is reduced to yes and gives true, while "enabled" gives false.
bool flag(const QString &text, bool fallback)
{
    const QString value = text.trimmed().toLower();
    if (value.isEmpty())
        return fallback;
    return value == u"1" || value == u"true" || value == u"yes" || value == u"on";
}

functions::SmtpServer smtpServerFrom(const QHash<QString, QString> &values)
{
    functions::SmtpServer smtp;
    smtp.host = values.value(QStringLiteral("KORVAN_SMTP_HOST")).trimmed();
    readSetting(values, QStringLiteral("KORVAN_SMTP_PORT"), smtp.port);
    smtp.user = values.value(QStringLiteral("KORVAN_SMTP_USER")).trimmed();
    // Not trimmed, unlike the neighbouring values, because blanks at either end may be part of the
    // password.
    smtp.password = values.value(QStringLiteral("KORVAN_SMTP_PASSWORD")).toUtf8();
    smtp.from = values.value(QStringLiteral("KORVAN_SMTP_FROM")).trimmed();
    smtp.caFile = values.value(QStringLiteral("KORVAN_SMTP_CA_FILE")).trimmed();
    readSetting(values, QStringLiteral("KORVAN_SMTP_TIMEOUT_SECONDS"), smtp.timeoutSeconds);
    const QString security = values.value(QStringLiteral("KORVAN_SMTP_SECURITY")).trimmed().toLower();
    if (security.isEmpty() || security == u"starttls")
        smtp.security = functions::SmtpServer::Security::starttls;
    else if (security == u"tls")
        smtp.security = functions::SmtpServer::Security::tls;
    return smtp;
}

} // namespace

AuthSettings authSettingsFrom(const QHash<QString, QString> &values, const GatewayConfig &config)
{
    AuthSettings settings;
    settings.publicUrl = config.publicUrl;
    settings.jwtSecret = config.jwtSecret;
    settings.accessTokenSeconds = config.jwtExpirySeconds;
    settings.siteUrl = values.value(QStringLiteral("KORVAN_AUTH_SITE_URL")).trimmed();
    if (settings.siteUrl.isEmpty())
        settings.siteUrl = config.publicUrl;
    const QString redirects = values.value(QStringLiteral("KORVAN_AUTH_REDIRECT_URLS"));
    // A configured list replaces both defaults instead of adding to them, so it has to name the
    // app's scheme itself if links should still open the app.
    if (redirects.trimmed().isEmpty()) {
        settings.redirectUrls = {QStringLiteral("korvanapp://"), config.publicUrl};
    } else {
        // SkipEmptyParts drops only entries with no characters at all, hence the second test: "a,
        // ,b" splits into three entries, and the blank middle one is left out here.
        for (const QString &entry : redirects.split(u',', Qt::SkipEmptyParts)) {
            if (!entry.trimmed().isEmpty())
                settings.redirectUrls.append(entry.trimmed());
        }
    }
    settings.autoconfirm = flag(values.value(QStringLiteral("KORVAN_AUTH_AUTOCONFIRM")), true);
    readSetting(values, QStringLiteral("KORVAN_AUTH_LINK_SECONDS"), settings.linkSeconds);
    readSetting(values, QStringLiteral("KORVAN_AUTH_MAIL_INTERVAL_SECONDS"), settings.mailIntervalSeconds);
    // The limit can be set but its window cannot: callerWindowSeconds is not read here and keeps
    // its initial 600 seconds.
    readSetting(values, QStringLiteral("KORVAN_AUTH_CALLER_MAIL_LIMIT"), settings.callerMailLimit);
    settings.resetPasswordRedirect = values.value(QStringLiteral("KORVAN_RESET_PASSWORD_REDIRECT")).trimmed();
    if (settings.resetPasswordRedirect.isEmpty())
        settings.resetPasswordRedirect = QStringLiteral("korvanapp://reset-password");
    settings.inviteRedirect = values.value(QStringLiteral("KORVAN_INVITE_REDIRECT")).trimmed();
    if (settings.inviteRedirect.isEmpty())
        settings.inviteRedirect = QStringLiteral("korvanapp://set-password");
    readSetting(values, QStringLiteral("KORVAN_FUNCTIONS_MESSAGE_LIMIT"), settings.callerMessageLimit);
    readSetting(values, QStringLiteral("KORVAN_AUTH_ADDRESS_ATTEMPTS"), settings.addressAttempts);
    readSetting(values, QStringLiteral("KORVAN_AUTH_CLIENT_ATTEMPTS"), settings.clientAttempts);
    readSetting(values, QStringLiteral("KORVAN_AUTH_ATTEMPT_WINDOW_SECONDS"), settings.attemptWindowSeconds);
    readSetting(values, QStringLiteral("KORVAN_AUTH_CLIENT_SIGNUPS_PER_MINUTE"), settings.clientSignUpsPerMinute);
    readSetting(values, QStringLiteral("KORVAN_AUTH_CLIENT_RECOVERIES_PER_MINUTE"), settings.clientRecoveriesPerMinute);
    readSetting(values, QStringLiteral("KORVAN_AUTH_MAX_METADATA_BYTES"), settings.maxUserMetadataBytes);
    settings.whatsAppApi.url = QUrl(values.value(QStringLiteral("KORVAN_WHATSAPP_API_URL")).trimmed());
    settings.whatsAppApi.token = values.value(QStringLiteral("KORVAN_WHATSAPP_API_TOKEN")).trimmed().toUtf8();
    settings.smtp = smtpServerFrom(values);
    return settings;
}

AuthSettings loadAuthSettings(const GatewayConfig &config)
{
    return authSettingsFrom(stack::readStackSettings(config.stackDir), config);
}

} // namespace korvan::gateway::auth
