#pragma once

#include "common/caller.h"
#include "gateway_context.h"
#include "http/http_server.h"
#include "rest/schema_cache.h"

#include <QElapsedTimer>

#include <memory>

namespace korvan::gateway::rest {

// `/rest/v1`: parse → plan against the schema cache → one transaction under the caller's role → render.
class RestService final
{
public:
    explicit RestService(GatewayContext &context);

    QCoro::Task<HttpResponse> handle(HttpRequest request);
    // Reads the catalog once at start, so that the first request finds the cache ready.
    QCoro::Task<> warmUp();

private:
    // The cache, read on first use; `stale` asks for a fresh read, at most once every few seconds.
    QCoro::Task<std::shared_ptr<const SchemaCache>> schema(bool stale);
    QCoro::Task<HttpResponse> serve(HttpRequest request);
    // NOTIFY pgrst, 'reload schema' drops the cache; the next request reads the catalog again.
    QCoro::Task<> listenForReloads();
    HttpResponse failure(const PgError &error, const Caller &caller);

    GatewayContext &m_context;
    VerifiedTokens m_tokens;
    std::shared_ptr<const SchemaCache> m_cache;
    QElapsedTimer m_sinceLoad;
    std::unique_ptr<PgConnection> m_listener;
    bool m_listening = false;
};

void installRestService(HttpServer &server, GatewayContext &context);

} // namespace korvan::gateway::rest
