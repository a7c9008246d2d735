#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

struct pg_result;

namespace korvan::gateway {

// What PostgreSQL said when a statement failed; sqlstate is the five-character code (e.g. 23505).
struct PgError
{
    QByteArray sqlstate;
    QByteArray message;
    QByteArray detail;
    QByteArray hint;

    bool operator==(const PgError &) const = default;
};

// Owns one libpq result. Values are in text format; a NULL reads as std::nullopt.
class PgResult final
{
public:
    PgResult() = default;
    explicit PgResult(pg_result *result);
    [[nodiscard]] static PgResult failure(PgError error);

    [[nodiscard]] bool ok() const { return !m_error.has_value(); }
    [[nodiscard]] const PgError &error() const;
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] int columnCount() const;
    [[nodiscard]] QByteArray columnName(int column) const;
    [[nodiscard]] int columnIndex(const char *name) const;
    [[nodiscard]] bool isNull(int row, int column) const;
    [[nodiscard]] QByteArray value(int row, int column) const;
    [[nodiscard]] std::optional<QByteArray> nullableValue(int row, int column) const;
    // Rows changed by INSERT/UPDATE/DELETE.
    [[nodiscard]] qint64 affectedRows() const;

private:
    std::shared_ptr<pg_result> m_result;
    std::optional<PgError> m_error;
};

// A statement with its parameters, always bound, never spliced into the SQL text.
struct PgStatement
{
    QByteArray sql;
    QList<std::optional<QByteArray>> params;
    // Prepared on a connection the first time and executed by name after, which spares the server parsing and
    // planning it again: for statements whose text recurs (identity, settings, the SQL of a kind of request).
    bool reusable = false;
};

} // namespace korvan::gateway
