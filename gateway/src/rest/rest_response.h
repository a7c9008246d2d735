#pragma once

#include "http/http_message.h"
#include "rest/api_request.h"
#include "rest/planner.h"

namespace korvan::gateway::rest {

// Turns the statement's result into the HTTP answer: status, Content-Range, Location, Preference-Applied and
// the body in the requested media type. Throws RestException for results the request does not accept.
[[nodiscard]] HttpResponse renderResult(const Plan &plan, const ApiRequest &request, const PgResult &result);

// How many rows a write touched, for deciding on a singular write before it commits.
[[nodiscard]] qint64 affectedRowCount(const Plan &plan, const PgResult &result);

} // namespace korvan::gateway::rest
