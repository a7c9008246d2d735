#pragma once

#include <supabase/query_builder.h>

#include <QJsonArray>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace korvan {

// The most rows a hosted backend gives in one answer; past it the rest are left out without an error.
inline constexpr int kRowsPerAnswer = 1000;

// The rows the read asks for. With a limit of its own, that page in one answer. Without one, every row the
// read finds, asked page after page of kRowsPerAnswer until a page comes back short, in the read's own order
// and then by `key`, the columns that tell one row from another, so that the pages neither overlap nor leave
// a row out. Embedded lists come whole with each row.
[[nodiscard]] QCoro::Task<QJsonArray> readRows(supabase::QueryBuilder read, QStringList key);
// Likewise, told one row from another by its `id`.
[[nodiscard]] QCoro::Task<QJsonArray> readRows(supabase::QueryBuilder read);

} // namespace korvan
