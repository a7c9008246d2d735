#pragma once

#include "core/blocs/session/session_state.h"
#include "core/routes/route_location.h"

#include <optional>

namespace korvan {

// What the guard decided for a location: where to go instead (none: stay), and the location to
// keep for after sign-in, when one must be kept.
struct RedirectDecision
{
    std::optional<QString> target;
    std::optional<QString> pendingLocation;
    bool operator==(const RedirectDecision &) const = default;
};

// Public pages that a phone opens from a QR code; they never need a session.
[[nodiscard]] bool isPublicRoutePath(const QString &path);

// The redirect guard, run on every navigation and on every session state.
[[nodiscard]] RedirectDecision redirectFor(SessionStatus status, const RouteLocation &location,
                                           const QString &matchedLocation);

} // namespace korvan
