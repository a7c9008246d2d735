/*
 * Routes requests below the functions prefix to registered handlers and turns what goes wrong
 * around them into platform errors. installFunctions builds one runtime over the built-in registry
 * and hands it to the server; for each request, handle finds the function by name, settles who the
 * caller is, then awaits the handler with a FunctionCall. The helpers between them serve the
 * handlers: reading a JSON body, keying rate limits, testing for a signed-in user and building
 * answers. The context is kept as a pointer, so it must outlive the runtime.
 */
#include "functions/function_runtime.h"

#include "auth/auth_tokens.h"
#include "auth/edge_cors.h"
#include "common/log_text.h"
#include "functions/attachment_upload.h"
#include "functions/function_errors.h"
#include "functions/invite_staff.h"
#include "functions/reset_password.h"
#include "functions/send_message.h"

#include <QJsonDocument>

#include <cstdio>
#include <memory>

namespace korvan::gateway::functions {

namespace {

constexpr QStringView kPrefix = u"/functions/v1";

} // namespace

void FunctionRegistry::add(const QString &name, FunctionHandler handler, FunctionAccess access)
{
    // Adding a name again replaces its earlier handler and access.
    m_functions.insert(name, RegisteredFunction{std::move(handler), access});
}

const RegisteredFunction *FunctionRegistry::find(const QString &name) const
{
    const auto it = m_functions.constFind(name);
    // The pointer leads into the hash, so it holds only while the registry is left unchanged; the
    // runtime adds nothing after construction.
    return it == m_functions.constEnd() ? nullptr : &it.value();
}

FunctionRegistry builtinFunctions()
{
    FunctionRegistry registry;
    registry.add(QStringLiteral("reset_password"), resetPassword);
    registry.add(QStringLiteral("invite_staff"), inviteStaff);
    registry.add(QStringLiteral("send-email"), sendEmail);
    registry.add(QStringLiteral("send-whatsapp"), sendWhatsApp);
    registry.add(QStringLiteral("upload_link"), issueUploadLink);
    // The phone that scanned the code has no session: the upload token in its link is its only credential.
    registry.add(QStringLiteral("upload_attachment"), uploadAttachment, FunctionAccess::Open);
    return registry;
}

HttpResponse functionJson(int status, const QJsonObject &body)
{
    return auth::allowAnyOrigin(HttpResponse::json(status, QJsonDocument(body)));
}

std::optional<QJsonObject> jsonBody(const FunctionCall &call)
{
    // An empty or malformed body parses to a null document, so it ends as nullopt just like a JSON
    // array.
    const QJsonDocument document = QJsonDocument::fromJson(call.request.body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QString callerLimitKey(const QString &function, const FunctionCall &call)
{
    const QString userId = call.caller.userId();
    // The prefixes keep a user id and an address from ever sharing a counter.
    const QString who =
        userId.isEmpty() ? QStringLiteral("ip:") + call.request.remote.toString() : QStringLiteral("user:") + userId;
    return function + u':' + QString::fromLatin1(auth::sha256Hex(who.toUtf8()));
}

bool isSignedInUser(const FunctionCall &call)
{
    // The role alone is not enough: a token may claim it without naming a user.
    return call.caller.role == "authenticated" && !call.caller.userId().isEmpty();
}

FunctionRuntime::FunctionRuntime(GatewayContext &context, FunctionRegistry registry)
    : m_context(&context), m_registry(std::move(registry)), m_authSettings(auth::loadAuthSettings(context.config))
{
}

QCoro::Task<HttpResponse> FunctionRuntime::handle(HttpRequest request)
{
    // The extra 1 skips the slash: "/functions/v1/send-email/x" leaves "send-email/x", hence the
    // name "send-email". The bare prefix gives an empty name, which is not found.
    const QString rest = request.path.mid(kPrefix.size() + 1);
    const QString name = rest.section(u'/', 0, 0);
    // Browsers send a preflight without credentials, so it is answered before the lookup and the
    // token check, even for an unknown name.
    if (request.method == "OPTIONS")
        co_return auth::corsPreflight();
    const RegisteredFunction *function = m_registry.find(name);
    if (!function) {
        co_return platformError(ErrorKind::FunctionNotFound);
    }
    static const QByteArrayList methods{"GET", "POST", "PUT", "PATCH", "DELETE"};
    if (!methods.contains(request.method))
        co_return platformError(ErrorKind::FunctionMethodNotAllowed);

    // An open function gets this anonymous caller even when the request carries a valid token.
    Caller caller{"anon", QJsonObject{{"role", "anon"}}, {}, {}};
    if (function->access == FunctionAccess::VerifiedJwt) {
        // Functions verify the caller's JWT by default; the key alone is not a substitute for it.
        const QByteArray token = bearerToken(request);
        if (token.isEmpty()) {
            co_return platformError(ErrorKind::FunctionMissingAuthorization);
        }
        auto resolved = callerFromToken(token, m_context->config);
        // A token of an ended session is as invalid as a forged one.
        if (std::holds_alternative<CallerError>(resolved) ||
            !co_await sessionStillOpen(*m_context, std::get<Caller>(resolved)))
            co_return platformError(ErrorKind::FunctionInvalidJwt);
        caller = std::get<Caller>(std::move(resolved));
    }

    // The request is moved away here; the log lines below rely on `name`, which is a copy.
    FunctionCall call{std::move(request), std::move(caller), m_context, &m_authSettings};
    const FunctionHandler *handler = &function->handler;
    try {
        // Awaited inside the try, so that an exception thrown after the handler has suspended is
        // caught too.
        co_return auth::allowAnyOrigin(co_await (*handler)(std::move(call)));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "function %s failed: %s\n", logText(name.toUtf8()).constData(),
                     logText(error.what()).constData());
    } catch (...) {
        std::fprintf(stderr, "function %s failed\n", logText(name.toUtf8()).constData());
    }
    // The caller gets only the general error; the exception's text stays in the log.
    co_return platformError(ErrorKind::FunctionWorkerError);
}

void installFunctions(HttpServer &server, GatewayContext &context)
{
    // Shared because the route's handler may be copied, and its copies must use the same runtime.
    auto runtime = std::make_shared<FunctionRuntime>(context, builtinFunctions());
    server.route(kPrefix.toString(), [runtime](HttpRequest request) { return runtime->handle(std::move(request)); });
}

} // namespace korvan::gateway::functions
