#pragma once

#include "common/error_catalogue.h"
#include "http/http_message.h"

#include <QJsonObject>
#include <QString>

namespace korvan::gateway::auth {

// One refusal of the auth service, a row of the gateway's error catalogue. Handlers throw it; the service renders
// it in the body format the caller asked for.
struct AuthError
{
    int status = 400;
    QString code;
    QString message;
    QJsonObject extra = {}; // e.g. weak_password.reasons

    bool operator==(const AuthError &) const = default;
};

// The catalogue's refusal, in its own words or with the request's filled in.
[[nodiscard]] AuthError authError(ErrorKind kind);
[[nodiscard]] AuthError authError(ErrorKind kind, QString message);

// The version the caller named in X-Supabase-Api-Version when it is a date from 2024-01-01 on; those
// callers get {"code","message"}, everyone else the older {"code":<status>,"error_code","msg"}.
[[nodiscard]] QByteArray apiVersionOf(const HttpRequest &request);
[[nodiscard]] HttpResponse renderAuthError(const AuthError &error, const QByteArray &apiVersion);

// The edge's own refusal of a missing or unknown key, before the auth service sees the request.
[[nodiscard]] HttpResponse apiKeyRefusal(bool missing);

// Refuses a new password that is too short, or longer than bcrypt can keep (72 bytes): a longer one would
// be cut silently and match more than its owner typed.
void requireAcceptablePassword(const QString &password);

// Refuses user metadata whose compact JSON is longer than maxBytes: it rides in every access token.
void requireModestMetadata(const QJsonObject &metadata, int maxBytes);

// Refuses a request whose query or body holds a NUL in any name or text, and an address or phone number with any
// other control character or with a character that shows nothing (a format character, a line separator), naming
// the field: the database would keep only what comes before a NUL, while the
// checks and limits here saw the whole text. Runs before anything is counted or read.
void requireWholeText(const QJsonObject &body, const QList<QPair<QString, QString>> &query);

// The refusals shared by several endpoints.
[[nodiscard]] AuthError badJson();
[[nodiscard]] AuthError weakPassword();
[[nodiscard]] AuthError invalidEmail();
[[nodiscard]] AuthError notAdmin();
[[nodiscard]] AuthError userNotFound();
[[nodiscard]] AuthError emailExists();
[[nodiscard]] AuthError otpExpired();
[[nodiscard]] AuthError overEmailRateLimit(qint64 waitSeconds);
[[nodiscard]] AuthError metadataTooLarge(int maxBytes);
[[nodiscard]] AuthError redirectTooLong(qsizetype maxCharacters);

} // namespace korvan::gateway::auth
