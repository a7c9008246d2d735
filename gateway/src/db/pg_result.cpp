/*
 * Wraps a libpq result and settles at construction whether it is a failure, copying the server's
 * error fields out. A failure built from a PgError alone has no libpq result behind it, so its
 * counts are 0 and column lookups give -1.
 */
#include "db/pg_result.h"

#include <libpq-fe.h>

namespace korvan::gateway {

namespace {
QByteArray field(const PGresult *result, int code)
{
    const char *text = PQresultErrorField(result, code);
    return text ? QByteArray(text) : QByteArray();
}
} // namespace

// Takes ownership; copies share the result and the last one clears it. libpq reports a null result
// as a fatal error, so null becomes a failure with empty fields.
PgResult::PgResult(pg_result *result) : m_result(result, PQclear)
{
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_FATAL_ERROR || status == PGRES_PIPELINE_ABORTED || status == PGRES_BAD_RESPONSE ||
        status == PGRES_NONFATAL_ERROR) {
        PgError error{field(result, PG_DIAG_SQLSTATE), field(result, PG_DIAG_MESSAGE_PRIMARY),
                      field(result, PG_DIAG_MESSAGE_DETAIL), field(result, PG_DIAG_MESSAGE_HINT)};
        if (status == PGRES_PIPELINE_ABORTED && error.message.isEmpty())
            error.message = "statement skipped after an earlier failure";
        m_error = error;
    }
}

PgResult PgResult::failure(PgError error)
{
    PgResult result;
    result.m_error = std::move(error);
    return result;
}

const PgError &PgResult::error() const
{
    static const PgError none;
    return m_error ? *m_error : none;
}

int PgResult::rowCount() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

int PgResult::columnCount() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

QByteArray PgResult::columnName(int column) const
{
    return QByteArray(PQfname(m_result.get(), column));
}

// libpq folds an unquoted name to lower case before matching; -1 means no such column.
int PgResult::columnIndex(const char *name) const
{
    return m_result ? PQfnumber(m_result.get(), name) : -1;
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) == 1;
}

// NULL reads as empty here, just like an empty string; nullableValue() tells them apart.
QByteArray PgResult::value(int row, int column) const
{
    return QByteArray(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
}

std::optional<QByteArray> PgResult::nullableValue(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    return value(row, column);
}

qint64 PgResult::affectedRows() const
{
    if (!m_result)
        return 0;
    // The count arrives as text, "3" after updating three rows; commands without a count give an
    // empty string, which converts to 0.
    return QByteArray(PQcmdTuples(m_result.get())).toLongLong();
}

} // namespace korvan::gateway
