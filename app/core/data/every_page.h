#pragma once

#include <supabase/query_builder.h>

#include <QJsonArray>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace korvan {

// The rows the read asks for. With a limit of its own, that page in one answer. Without one, every row the
// read finds, page after page (supabase::readEveryPage) in the read's own order and then by `key`, the columns
// that tell one row from another (never null), each page the rows after the last one read, so that the pages
// neither overlap nor leave a row out however few rows the backend answers at once. Embedded lists come whole
// with each row.
[[nodiscard]] QCoro::Task<QJsonArray> readRows(supabase::QueryBuilder read, QStringList key);
// Likewise, told one row from another by its `id`.
[[nodiscard]] QCoro::Task<QJsonArray> readRows(supabase::QueryBuilder read);

} // namespace korvan
