/*
 * Builds the CORS answers: the preflight is a 200 "ok" passed through the any-origin helper, which
 * ordinary responses can use too, then given its methods, headers and lifetime.
 */
#include "auth/edge_cors.h"

namespace korvan::gateway::auth {

HttpResponse corsPreflight()
{
    HttpResponse response = allowAnyOrigin(HttpResponse{200, {{"Content-Type", "text/plain"}}, "ok"});
    response.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    response.setHeader("Access-Control-Allow-Headers",
                       "authorization, x-client-info, apikey, content-type, x-region, x-supabase-api-version");
    // In seconds: 86400 / 3600 = 24 hours, though browsers may cap it lower.
    response.setHeader("Access-Control-Max-Age", "86400");
    return response;
}

HttpResponse allowAnyOrigin(HttpResponse response)
{
    response.setHeader("Access-Control-Allow-Origin", "*");
    return response;
}

} // namespace korvan::gateway::auth
