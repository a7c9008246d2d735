#pragma once

#include "http/http_message.h"

namespace korvan::gateway::auth {

// The hosted edge answers browsers of any origin on the auth service and the functions; so do we.
[[nodiscard]] HttpResponse corsPreflight();
[[nodiscard]] HttpResponse allowAnyOrigin(HttpResponse response);

} // namespace korvan::gateway::auth
