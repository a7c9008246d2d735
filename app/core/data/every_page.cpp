/*
 * Reads a query's rows in one answer when the query sets its own limit, and page after page
 * otherwise.
 */
#include "core/data/every_page.h"

#include <algorithm>

namespace korvan {

namespace {

bool asksALimit(const supabase::QueryBuilder &read)
{
    const QList<QPair<QString, QString>> &params = read.state().params;
    return std::any_of(params.begin(), params.end(), [](const auto &param) { return param.first == u"limit"; });
}

} // namespace

QCoro::Task<QJsonArray> readRows(supabase::QueryBuilder read, QStringList key)
{
    if (asksALimit(read)) {
        const supabase::QueryResult answer = co_await read.execute();
        co_return answer.rows();
    }
    // Added after the read's own order, so the key only breaks ties: rows with equal names, say,
    // still get a fixed place to resume after.
    for (const QString &column : key)
        read = read.order(column, supabase::OrderOptions{.ascending = true});
    co_return co_await supabase::readEveryPage(std::move(read));
}

// Not a coroutine: GCC 12 mis-compiles a braced list built inside one.
QCoro::Task<QJsonArray> readRows(supabase::QueryBuilder read)
{
    return readRows(std::move(read), QStringList{QStringLiteral("id")});
}

} // namespace korvan
