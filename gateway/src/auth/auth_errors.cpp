/*
 * Builds the auth refusals from catalogue rows and turns them into HTTP answers. The named
 * refusals go through authError, which takes status and code from the row of the given kind; the
 * message may be replaced, and weakPassword adds extra members. The require functions throw such a
 * value or return nothing, so a caller runs them before it uses the input. The result of
 * apiVersionOf picks the body format in renderAuthError, while apiKeyRefusal builds its response
 * without an AuthError.
 */
#include "auth/auth_errors.h"

#include "common/whole_text.h"

#include <QDate>
#include <QJsonArray>
#include <QUuid>

namespace korvan::gateway::auth {

using enum ErrorKind;

AuthError authError(ErrorKind kind)
{
    return authError(kind, catalogueMessage(kind));
}

AuthError authError(ErrorKind kind, QString message)
{
    return AuthError{catalogued(kind).status, catalogueCode(kind), std::move(message)};
}

QByteArray apiVersionOf(const HttpRequest &request)
{
    // The text is handed back as sent, blanks trimmed: "2024-01-01" gives itself, while
    // "2023-12-31", "latest" or no header give an empty array, which renderAuthError takes as the
    // older format.
    const QByteArray header = request.header("x-supabase-api-version").trimmed();
    const QDate date = QDate::fromString(QString::fromLatin1(header), Qt::ISODate);
    return date.isValid() && date >= QDate(2024, 1, 1) ? header : QByteArray();
}

HttpResponse renderAuthError(const AuthError &error, const QByteArray &apiVersion)
{
    // Extra members go in first, so that a standard member of the same name replaces them and not
    // the other way round.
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
    // This limit counts UTF-16 units, the next one UTF-8 bytes: forty times "é" is 40 here but 80
    // there, and is refused as too long.
    if (password.size() < 6)
        throw weakPassword();
    if (password.toUtf8().size() > 72)
        throw authError(AuthPasswordTooLong);
}

void requireModestMetadata(const QJsonObject &metadata, int maxBytes)
{
    if (QJsonDocument(metadata).toJson(QJsonDocument::Compact).size() > maxBytes)
        throw metadataTooLarge(maxBytes);
}

void requireWholeText(const QJsonObject &body, const QList<QPair<QString, QString>> &query)
{
    // The query is searched first, so its field is the one named when the body holds a NUL too.
    std::optional<QString> field = itemHoldingNul(query);
    if (!field)
        field = memberHoldingNul(body);
    if (field)
        throw authError(AuthNulCharacter, catalogueMessage(AuthNulCharacter).arg(*field));
    for (const QString &name : {QStringLiteral("email"), QStringLiteral("phone")}) {
        // Trimming comes before the checks: a line break after an address passes, one inside it is
        // refused. A missing member reads as empty text and passes.
        const QString text = body.value(name).toString().trimmed();
        if (holdsControlCharacter(text))
            throw authError(AuthControlCharacter, catalogueMessage(AuthControlCharacter).arg(name));
        if (holdsInvisibleCharacter(text))
            throw authError(AuthInvisibleCharacter, catalogueMessage(AuthInvisibleCharacter).arg(name));
    }
}

AuthError badJson()
{
    return authError(AuthBadJson);
}

AuthError weakPassword()
{
    AuthError error = authError(AuthWeakPassword);
    // Rendered as a "weak_password" member beside the usual ones. An overlong password has a kind
    // of its own and carries no reasons.
    error.extra = QJsonObject{{"weak_password", QJsonObject{{"reasons", QJsonArray{QStringLiteral("length")}}}}};
    return error;
}

AuthError invalidEmail()
{
    return authError(AuthInvalidEmail);
}

AuthError notAdmin()
{
    return authError(AuthNotAdmin);
}

AuthError userNotFound()
{
    return authError(AuthUserNotFound);
}

AuthError emailExists()
{
    return authError(AuthEmailExists);
}

AuthError otpExpired()
{
    return authError(AuthOtpExpired);
}

AuthError overEmailRateLimit(qint64 waitSeconds)
{
    return authError(AuthOverEmailRateLimit, catalogueMessage(AuthOverEmailRateLimit).arg(waitSeconds));
}

AuthError metadataTooLarge(int maxBytes)
{
    return authError(AuthMetadataTooLarge, catalogueMessage(AuthMetadataTooLarge).arg(maxBytes));
}

AuthError redirectTooLong(qsizetype maxCharacters)
{
    return authError(AuthRedirectTooLong, catalogueMessage(AuthRedirectTooLong).arg(maxCharacters));
}

} // namespace korvan::gateway::auth
