#pragma once

#include <QString>

#include <functional>

namespace supabase { class TableStream; }

namespace korvan {

// Turns every delivery of a realtime stream into a signal to read again through the repository (the
// delivered rows are not used) and passes its errors on.
void followFeed(supabase::TableStream *stream, const std::function<void()> &onChange,
                const std::function<void(const QString &)> &onError);

} // namespace korvan
