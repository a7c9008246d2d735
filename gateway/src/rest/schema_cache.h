#pragma once

#include "db/pg_pool.h"
#include "rest/rest_error.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

namespace korvan::gateway::rest {

struct Column
{
    QString name;
    QString type;        // format_type() text, e.g. "text[]", "numeric(10,2)"
    QString defaultExpr; // the default as SQL (identity columns: their sequence), empty when none

    bool operator==(const Column &) const = default;
};

struct ForeignKey
{
    QString name;
    QString table;
    QStringList columns;
    QString targetTable;
    QStringList targetColumns;

    bool operator==(const ForeignKey &) const = default;
};

struct Table
{
    QString name;
    std::vector<Column> columns;
    QStringList primaryKey;
    QList<QStringList> uniqueKeys;

    [[nodiscard]] const Column *column(const QString &columnName) const;
    bool operator==(const Table &) const = default;
};

struct Argument
{
    QString name;
    QString type;
    bool hasDefault = false;

    bool operator==(const Argument &) const = default;
};

struct Function
{
    enum class Returns { Scalar, Composite, Void };
    QString name;
    std::vector<Argument> arguments;
    Returns returns = Returns::Scalar;
    bool returnsSet = false;
    std::vector<Column> resultColumns; // composite and table results
    QString resultTable;               // the table whose row type it returns, for embedding from results

    bool operator==(const Function &) const = default;
};

// How an embed reaches its target from its origin through one foreign key.
struct Relationship
{
    ForeignKey foreignKey;
    bool forward = true; // the key sits on the origin (many-to-one)
    bool toOne = true;
    QString origin;
    QString target;

    // Pairs of (origin column, target column) to join on.
    [[nodiscard]] QList<QPair<QString, QString>> joinColumns() const;
    bool operator==(const Relationship &) const = default;
};

// What the REST interface knows of the exposed schema; read once from pg_catalog and replaced whole on reload.
struct SchemaCache
{
    QMap<QString, Table> tables;
    std::vector<ForeignKey> foreignKeys;
    QMultiMap<QString, Function> functions;

    [[nodiscard]] const Table *table(const QString &name) const;
    // Resolves `relation[!hint]` from origin: a table name, a constraint name or a key column of the origin.
    [[nodiscard]] std::variant<Relationship, RestError> relationship(const QString &origin, const QString &relation,
                                                                     const QString &hint) const;
};

// The catalog queries, run as the authenticator, and the pure step that turns their rows into the cache; a query that
// failed throws, DbUnavailable when the database was out of reach (throwIfUnavailable).
[[nodiscard]] std::vector<PgStatement> schemaCacheQueries();
[[nodiscard]] SchemaCache buildSchemaCache(const std::vector<PgResult> &results);
QCoro::Task<std::shared_ptr<const SchemaCache>> loadSchemaCache(PgPool &pool);

} // namespace korvan::gateway::rest
