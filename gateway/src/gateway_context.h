#pragma once

#include "common/gateway_config.h"
#include "common/rate_limiter.h"
#include "common/session_check.h"
#include "db/pg_pool.h"

namespace korvan::gateway {

namespace previews {
class PreviewQueue;
}

// What every service of the gateway shares; owned by main, outlives the services. The rate limits, the session
// check and the photos waiting for previews are one per process, whatever thread a service runs on.
struct GatewayContext
{
    GatewayConfig config;
    PgPool *pool = nullptr;
    RateLimiter *rateLimits = nullptr;
    SessionCheck *sessions = nullptr;
    previews::PreviewQueue *previews = nullptr;
};

// True when the caller's token may still be used: no session named, or a session that has not ended.
QCoro::Task<bool> sessionStillOpen(GatewayContext &context, const Caller &caller);

} // namespace korvan::gateway
