#include "gateway_app.h"

#include "auth/auth_service.h"
#include "functions/function_runtime.h"
#include "http/static_files.h"
#include "rest/rest_service.h"
#include "storage/storage_service.h"

namespace korvan::gateway {

namespace {

QCoro::Task<HttpResponse> health(GatewayContext *context)
{
    PgLease lease = co_await context->pool->acquire();
    // A named statement: GCC 12 destroys a braced temporary inside co_await twice.
    PgStatement probe{"SELECT 1", {}};
    const PgResult result = co_await lease->exec(std::move(probe));
    if (!result.ok())
        co_return HttpResponse::json(503, QByteArray(R"({"status":"database unavailable"})"));
    co_return HttpResponse::json(200, QByteArray(R"({"status":"ok"})"));
}

} // namespace

void installServices(HttpServer &server, GatewayContext &context)
{
    GatewayContext *shared = &context;
    auth::installAuth(server, context);
    functions::installFunctions(server, context);
    rest::installRestService(server, context);
    storage::installStorage(server, context);
    server.route(QStringLiteral("/health"), [shared](HttpRequest) { return health(shared); });
    server.route(QStringLiteral("/"), [shared](HttpRequest request) -> QCoro::Task<HttpResponse> {
        co_return serveStaticFile(shared->config.webRoot, request);
    });
}

} // namespace korvan::gateway
