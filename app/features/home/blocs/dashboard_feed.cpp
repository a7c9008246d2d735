/*
 * Joins a realtime stream's data and error signals to two callbacks; the stream is also the
 * connections' context, so deleting it ends both.
 */
#include "features/home/blocs/dashboard_feed.h"

#include <supabase/stream.h>

namespace korvan {

void followFeed(supabase::TableStream *stream, const std::function<void()> &onChange,
                const std::function<void(const QString &)> &onError)
{
    QObject::connect(stream, &supabase::TableStream::data, stream, [onChange] { onChange(); });
    QObject::connect(stream, &supabase::TableStream::error, stream, [onError](const QString &m) { onError(m); });
}

} // namespace korvan
