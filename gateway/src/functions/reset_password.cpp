/*
 * Turns a JSON body holding an address into a request for a recovery mail and a JSON answer. The
 * address is normalised before it is checked, and that form goes to requestRecovery together with
 * the redirect and the caller's own limit. A returned number of seconds becomes a refusal, and its
 * absence becomes the success answer.
 */
#include "functions/reset_password.h"

#include "auth/auth_links.h"
#include "auth/auth_mail.h"
#include "auth/auth_tokens.h"
#include "functions/function_errors.h"

#include <QJsonDocument>

namespace korvan::gateway::functions {

QCoro::Task<HttpResponse> resetPassword(FunctionCall call)
{
    const std::optional<QJsonObject> body = jsonBody(call);
    if (!body)
        co_return functionRefusal(ErrorKind::ResetPasswordBadBody);
    const QString email = auth::normalizeEmail(body->value(QStringLiteral("email")).toString());
    if (!auth::isValidEmail(email))
        co_return functionRefusal(ErrorKind::ResetPasswordBadEmail);

    const auth::AuthSettings &settings = *call.authSettings;
    const auth::RedirectPolicy redirects(settings.siteUrl, settings.redirectUrls);
    // The redirect starts from the settings, not the body, so a caller cannot pick where the
    // mailed link leads.
    const QString redirectTo = redirects.choose(settings.resetPasswordRedirect);
    const QList<auth::SendLimit> limits{auth::SendLimit{callerLimitKey(QStringLiteral("reset_password"), call),
                                                        settings.callerMailLimit, settings.callerWindowSeconds}};
    const std::optional<qint64> wait =
        co_await auth::requestRecovery(*call.context->pool, settings, email, redirectTo, limits);
    if (wait) {
        co_return functionRefusal(ErrorKind::ResetPasswordTooMany, QString::number(*wait));
    }
    // requestRecovery reports only a wait, so this code never learns whether the address is
    // registered.
    co_return functionJson(200, QJsonObject{{"success", true},
                                            {"message", QStringLiteral("Se l'indirizzo è registrato, riceverà un'email "
                                                                       "con il link per scegliere la password.")}});
}

} // namespace korvan::gateway::functions
