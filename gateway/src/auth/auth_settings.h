#pragma once

#include "functions/smtp_client.h"
#include "functions/whatsapp_api.h"

#include "common/gateway_config.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace korvan::gateway::auth {

// How the auth service of this stack behaves; read once at start from stack.env, so one gateway process
// has one behaviour (a second process with other settings is how the other behaviour is exercised).
struct AuthSettings
{
    QString publicUrl;        // links in mails point here
    QString siteUrl;          // where links land when no allowed redirect was asked for
    QStringList redirectUrls; // allowed redirect targets besides the site URL
    bool autoconfirm = true;  // sign-ups get a session at once instead of a confirmation mail
    qint64 accessTokenSeconds = 3600;
    qint64 linkSeconds = 86400;      // lifetime of links and codes sent by mail
    qint64 mailIntervalSeconds = 60; // at most one mail per address in this interval
    int callerMailLimit = 10;        // mails one caller may trigger per callerWindowSeconds
    qint64 callerWindowSeconds = 600;
    QString resetPasswordRedirect; // where the password link of the reset_password function leads
    QString inviteRedirect;        // where the invitation link of the invite_staff function leads
    int callerMessageLimit = 60;   // messages one caller may send through send-email/send-whatsapp per hour
    int addressAttempts = 30;      // sign-ins (sign-ups, recoveries) for one e-mail address per attemptWindowSeconds
    int clientAttempts = 300;      // the same from one client network address
    qint64 attemptWindowSeconds = 300;
    int clientSignUpsPerMinute = 5;    // besides: sign-ups from one client network address in a minute
    int clientRecoveriesPerMinute = 5; // and password links asked for from one client in a minute
    int maxUserMetadataBytes = 8192;   // user_metadata as compact JSON, after a merge too
    QByteArray jwtSecret;
    functions::WhatsAppApi whatsAppApi; // empty address: the outbox only
    functions::SmtpServer smtp;         // no host: the outbox only

    bool operator==(const AuthSettings &) const = default;
};

// Unset keys take the defaults: auto-confirm on, redirects to the app's own scheme and the stack's URL. A number the
// gateway cannot use throws, as settingNumber does.
[[nodiscard]] AuthSettings authSettingsFrom(const QHash<QString, QString> &values, const GatewayConfig &config);
[[nodiscard]] AuthSettings loadAuthSettings(const GatewayConfig &config);

} // namespace korvan::gateway::auth
