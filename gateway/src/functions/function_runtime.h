#pragma once

#include "auth/auth_settings.h"
#include "common/caller.h"
#include "gateway_context.h"
#include "http/http_server.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>

#include <functional>
#include <optional>

namespace korvan::gateway::functions {

// What a server function receives: the request as sent (method, path below its name, query, headers,
// body), the verified caller, and the gateway's pool and settings.
struct FunctionCall
{
    HttpRequest request;
    Caller caller;
    GatewayContext *context = nullptr;
    const auth::AuthSettings *authSettings = nullptr;
};

using FunctionHandler = std::function<QCoro::Task<HttpResponse>(FunctionCall)>;

// Who may call a function: by default a caller with a valid JWT, as on the hosted platform; a function added
// as open checks a credential of its own (deployed there without JWT verification).
enum class FunctionAccess { VerifiedJwt, Open };

struct RegisteredFunction
{
    FunctionHandler handler;
    FunctionAccess access = FunctionAccess::VerifiedJwt;
};

class FunctionRegistry final
{
public:
    void add(const QString &name, FunctionHandler handler, FunctionAccess access = FunctionAccess::VerifiedJwt);
    [[nodiscard]] const RegisteredFunction *find(const QString &name) const;

private:
    QHash<QString, RegisteredFunction> m_functions;
};

// Every function this gateway serves.
[[nodiscard]] FunctionRegistry builtinFunctions();

// A JSON answer of a function, open to browsers like the hosted functions' answers.
[[nodiscard]] HttpResponse functionJson(int status, const QJsonObject &body);

// The request body when it is a JSON object.
[[nodiscard]] std::optional<QJsonObject> jsonBody(const FunctionCall &call);
// The key under which a function counts one caller's requests: the signed-in user, else the address the
// request came from.
[[nodiscard]] QString callerLimitKey(const QString &function, const FunctionCall &call);
// True when the caller is a signed-in user rather than a bare key.
[[nodiscard]] bool isSignedInUser(const FunctionCall &call);

// The platform around the functions under /functions/v1/<name>: CORS preflight, the JWT check, unknown
// names, methods, and failures of a function turned into the platform's own error answers.
class FunctionRuntime final
{
public:
    FunctionRuntime(GatewayContext &context, FunctionRegistry registry);

    QCoro::Task<HttpResponse> handle(HttpRequest request);

private:
    GatewayContext *m_context;
    FunctionRegistry m_registry;
    auth::AuthSettings m_authSettings;
};

void installFunctions(HttpServer &server, GatewayContext &context);

} // namespace korvan::gateway::functions
