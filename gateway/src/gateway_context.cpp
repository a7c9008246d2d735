/*
 * Passes the caller to the shared session check along with the pool.
 */
#include "gateway_context.h"

namespace korvan::gateway {

QCoro::Task<bool> sessionStillOpen(GatewayContext &context, const Caller &caller)
{
    co_return co_await context.sessions->admits(*context.pool, caller);
}

} // namespace korvan::gateway
