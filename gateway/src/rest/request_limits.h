#pragma once

#include "common/gateway_config.h"
#include "rest/query_model.h"

namespace korvan::gateway::rest {

// Refuses (RestException, 400) a parsed query string that asks for more than the limits allow; runs before
// the schema is consulted or any SQL is built. The filters are held to theirs while the query is parsed.
void enforceRequestLimits(const QueryParams &query, const RestLimits &limits);

} // namespace korvan::gateway::rest
