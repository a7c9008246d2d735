#include "core/data/every_page.h"

namespace korvan {

QCoro::Task<QJsonArray> readEveryPage(supabase::QueryBuilder read)
{
    QJsonArray rows;
    for (int first = 0;; first += kRowsPerAnswer) {
        const supabase::QueryResult page = co_await read.range(first, first + kRowsPerAnswer - 1).execute();
        const QJsonArray pageRows = page.rows();
        for (const QJsonValue row : pageRows)
            rows.append(row);
        if (pageRows.size() < kRowsPerAnswer)
            co_return rows;
    }
}

} // namespace korvan
