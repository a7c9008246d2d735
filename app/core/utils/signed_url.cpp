/*
 * Asks the storage client for a link that expires after kSignedUrlSeconds.
 */
#include "core/utils/signed_url.h"

#include "core/di/service_locator.h"

#include <supabase/client.h>

namespace korvan {

QCoro::Task<QString> getSignedUrl(QString path)
{
    // Held by the coroutine, so the client lives until the awaited answer arrives.
    const std::shared_ptr<supabase::Client> client = sl().get<supabase::Client>();
    co_return co_await client->storage().from(QStringLiteral("documents")).createSignedUrl(path, kSignedUrlSeconds);
}

} // namespace korvan
