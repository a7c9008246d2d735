#pragma once

#include <supabase/query_builder.h>

#include <QJsonArray>

#include <qcoro/qcorotask.h>

namespace korvan {

// The most rows a hosted backend gives in one answer; past it the rest are left out without an error.
inline constexpr int kRowsPerAnswer = 1000;

// Every row the read finds, asked page after page of kRowsPerAnswer until a page comes back short. The read
// must be ordered by a unique key, so that the pages neither overlap nor leave a row out.
[[nodiscard]] QCoro::Task<QJsonArray> readEveryPage(supabase::QueryBuilder read);

} // namespace korvan
