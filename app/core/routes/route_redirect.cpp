/*
 * Decides from the session status whether a location stays or gives way to another. Public paths
 * pass before the status is looked at. The sign-in and onboarding cases let their own target
 * through, so that a redirect ends there instead of repeating.
 */
#include "core/routes/route_redirect.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

bool isPublicRoutePath(const QString &path)
{
    // Matches by prefix, so "/upload/abc" counts as well.
    return path.startsWith(u"/upload"_s) || path.startsWith(u"/financing"_s);
}

RedirectDecision redirectFor(SessionStatus status, const RouteLocation &location, const QString &matchedLocation)
{
    if (isPublicRoutePath(location.path) || isPublicRoutePath(matchedLocation))
        return {};
    switch (status) {
    case SessionStatus::initial:
    // With no settled session there is nothing to decide by, so the location stays.
    case SessionStatus::error:
        return {};
    case SessionStatus::unauthenticated: {
        if (matchedLocation == u"/login"_s || matchedLocation == u"/set-password"_s)
            return {};
        RedirectDecision decision{.target = u"/login"_s};
        // The root is not worth keeping; any other location is kept whole, with its query and
        // fragment.
        if (!location.path.isEmpty() && location.path != u"/"_s)
            decision.pendingLocation = location.toString();
        return decision;
    }
    case SessionStatus::onboardingRequired:
        if (matchedLocation == u"/onboarding"_s)
            return {};
        return {.target = u"/onboarding"_s};
    case SessionStatus::authenticated:
        if (matchedLocation == u"/login"_s || matchedLocation == u"/onboarding"_s)
            return {.target = u"/"_s};
        return {};
    }
    return {};
}

} // namespace korvan
