#pragma once

#include "superuser_session.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace korvan::testing {

// One column of a table as the catalogue describes it.
struct SchemaColumn
{
    QString name;
    QString type;    // information_schema's data_type: "uuid", "text", "ARRAY", "timestamp with time zone", ...
    QString element; // an array's element type ("uuid", "text"); empty for other types
    bool nullable = true;
    QStringList allowed; // the texts a check constraint limits it to, when one does
};

// A single-column foreign key of a table of `public`.
struct ForeignKey
{
    QString name;
    QString table;
    QString column;
    QString target; // a table of public by its name, any other with its schema ("auth.users")
};

// The base tables of the exposed schema, their columns and the keys between them: what the records, the
// selects and the access rules are checked against.
struct PublicSchema
{
    QMap<QString, QList<SchemaColumn>> tables;
    QList<ForeignKey> foreignKeys;

    [[nodiscard]] const SchemaColumn *column(const QString &table, const QString &name) const;
    [[nodiscard]] QStringList tablesWithColumn(const QString &name) const;
    [[nodiscard]] QList<ForeignKey> keysFrom(const QString &table) const;
};

[[nodiscard]] PublicSchema readPublicSchema(SuperuserSession &database);

} // namespace korvan::testing
