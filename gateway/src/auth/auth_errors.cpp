#include "auth/auth_errors.h"

#include <QDate>
#include <QJsonArray>
#include <QUuid>

namespace korvan::gateway::auth {

QByteArray apiVersionOf(const HttpRequest &request)
{
    const QByteArray header = request.header("x-supabase-api-version").trimmed();
    const QDate date = QDate::fromString(QString::fromLatin1(header), Qt::ISODate);
    return date.isValid() && date >= QDate(2024, 1, 1) ? header : QByteArray();
}

HttpResponse renderAuthError(const AuthError &error, const QByteArray &apiVersion)
{
    QJsonObject body = error.extra;
    if (apiVersion.isEmpty()) {
        body.insert(QStringLiteral("code"), error.status);
        body.insert(QStringLiteral("error_code"), error.code);
        body.insert(QStringLiteral("msg"), error.message);
        if (error.status >= 500)
            body.insert(QStringLiteral("error_id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    } else {
        body.insert(QStringLiteral("code"), error.code);
        body.insert(QStringLiteral("message"), error.message);
    }
    HttpResponse response = HttpResponse::json(error.status, QJsonDocument(body));
    response.setHeader("x-sb-error-code", error.code.toUtf8());
    if (!apiVersion.isEmpty())
        response.setHeader("x-supabase-api-version", apiVersion);
    return response;
}

HttpResponse apiKeyRefusal(bool missing)
{
    QJsonObject body{
        {"message", missing ? QStringLiteral("No API key found in request") : QStringLiteral("Invalid API key")}};
    if (!missing)
        body.insert(QStringLiteral("hint"),
                    QStringLiteral("Double check your Supabase `anon` or `service_role` API key."));
    return HttpResponse::json(401, QJsonDocument(body));
}

void requireAcceptablePassword(const QString &password)
{
    if (password.size() < 6)
        throw weakPassword();
    if (password.toUtf8().size() > 72)
        throw AuthError{422, QStringLiteral("validation_failed"),
                        QStringLiteral("Password cannot be longer than 72 characters")};
}

void requireModestMetadata(const QJsonObject &metadata, int maxBytes)
{
    if (QJsonDocument(metadata).toJson(QJsonDocument::Compact).size() > maxBytes)
        throw metadataTooLarge(maxBytes);
}

AuthError badJson()
{
    return {400, QStringLiteral("bad_json"), QStringLiteral("Could not parse request body as JSON")};
}

AuthError weakPassword()
{
    return {422, QStringLiteral("weak_password"), QStringLiteral("Password should be at least 6 characters."),
            QJsonObject{{"weak_password", QJsonObject{{"reasons", QJsonArray{QStringLiteral("length")}}}}}};
}

AuthError invalidEmail()
{
    return {400, QStringLiteral("validation_failed"),
            QStringLiteral("Unable to validate email address: invalid format")};
}

AuthError notAdmin()
{
    return {403, QStringLiteral("not_admin"), QStringLiteral("User not allowed")};
}

AuthError userNotFound()
{
    return {404, QStringLiteral("user_not_found"), QStringLiteral("User not found")};
}

AuthError emailExists()
{
    return {422, QStringLiteral("email_exists"),
            QStringLiteral("A user with this email address has already been registered")};
}

AuthError otpExpired()
{
    return {403, QStringLiteral("otp_expired"), QStringLiteral("Token has expired or is invalid")};
}

AuthError overEmailRateLimit(qint64 waitSeconds)
{
    return {429, QStringLiteral("over_email_send_rate_limit"),
            QStringLiteral("For security purposes, you can only request this after %1 seconds.").arg(waitSeconds)};
}

AuthError metadataTooLarge(int maxBytes)
{
    return {400, QStringLiteral("validation_failed"),
            QStringLiteral("User metadata cannot be larger than %1 bytes").arg(maxBytes)};
}

} // namespace korvan::gateway::auth
