/*
 * Connects the gateway's services to the HTTP server and answers the database health probe.
 * installServices passes one shared context to each installer, then adds two routes of its own:
 * the health route runs a trivial query through the pool, and the root route serves files from the
 * configured web root.
 */
#include "gateway_app.h"

#include "auth/auth_service.h"
#include "db/db_unavailable.h"
#include "db/transaction.h"
#include "functions/function_runtime.h"
#include "http/static_files.h"
#include "pages/financing_pages.h"
#include "pages/order_link_pages.h"
#include "pages/upload_pages.h"
#include "rest/rest_service.h"
#include "storage/storage_service.h"

namespace korvan::gateway {

namespace {

QCoro::Task<HttpResponse> health(GatewayContext *context, HttpRequest request)
{
    const HttpResponse unavailable = HttpResponse::json(503, QByteArray(R"({"status":"database unavailable"})"));
    try {
        // The hang-up handle is copied out of the request, which the coroutine holds by value, so
        // it stays valid while the probe waits.
        LeaseOptions options{.purpose = PoolPurpose::Priority, .hangUp = request.hangUp};
        // A named argument: GCC 12 destroys a braced temporary inside co_await twice.
        std::vector<PgStatement> probe{{"SELECT 1", {}}};
        const std::vector<PgResult> results = co_await runReads(*context->pool, std::move(probe), std::move(options));
        // A probe can fail in two ways, by an error result or by a DbUnavailable exception, and
        // both give the same 503.
        if (!results.front().ok())
            co_return unavailable;
    } catch (const DbUnavailable &) {
        co_return unavailable;
    }
    co_return HttpResponse::json(200, QByteArray(R"({"status":"ok"})"));
}

} // namespace

void installServices(HttpServer &server, GatewayContext &context)
{
    // The handlers run long after this function returns, so they capture a pointer to the context,
    // which has to outlive the server's routes.
    GatewayContext *shared = &context;
    auth::installAuth(server, context);
    functions::installFunctions(server, context);
    rest::installRestService(server, context);
    storage::installStorage(server, context);
    pages::installUploadPages(server, context);
    pages::installOrderLinkPages(server, context);
    pages::installFinancingPages(server, context);
    server.route(QStringLiteral("/health"),
                 [shared](HttpRequest request) { return health(shared, std::move(request)); });
    // Serving a file awaits nothing, so the finished response is only wrapped to fit the route's
    // asynchronous form.
    server.route(QStringLiteral("/"), [shared](const HttpRequest &request) {
        return answeredAtOnce(serveStaticFile(shared->config.webRoot, request));
    });
}

} // namespace korvan::gateway
