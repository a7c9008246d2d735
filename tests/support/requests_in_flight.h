#pragma once

#include "run_task.h"

#include <supabase/client.h>

#include <QNetworkReply>

#include <algorithm>

namespace korvan::testing {

// Runs the event loop until the client has had no request on its way for a few turns of the loop. A backend that
// refuses every connection fails each request at once, but only once the loop runs, and the callers learn of it a
// turn or two later: a test that ends first leaves the coroutines awaiting those answers suspended for good (a
// client that goes away never resumes them, as the objects they belong to may be gone), and the leak checker
// rightly reports their frames. Holders that ask again after a failure may keep starting requests; a quiet moment
// is enough, since nothing starts another once the loop stops.
inline bool waitForRequestsToEnd(supabase::Client &client)
{
    int quietTurns = 0;
    return waitUntil(
        [&client, &quietTurns] {
            const QList<QNetworkReply *> replies = client.transport().findChildren<QNetworkReply *>();
            const bool quiet =
                std::ranges::all_of(replies, [](const QNetworkReply *reply) { return reply->isFinished(); });
            quietTurns = quiet ? quietTurns + 1 : 0;
            return quietTurns > 5;
        },
        std::chrono::seconds(5));
}

} // namespace korvan::testing
