/*
 * Reads the tables, columns, text limits and foreign keys of the public schema from the PostgreSQL
 * catalogue into plain lists, and answers simple lookups on them. readPublicSchema makes three
 * queries in a fixed order: the columns come first, because the check constraints of the second
 * query are attached to columns already in the map.
 */
#include "public_schema.h"

#include <QRegularExpression>

namespace korvan::testing {

// The pointer leads into the tables of this schema and holds only while they are neither changed
// nor destroyed. An unknown table and an unknown column both give null.
const SchemaColumn *PublicSchema::column(const QString &table, const QString &name) const
{
    const auto found = tables.constFind(table);
    if (found == tables.cend())
        return nullptr;
    for (const SchemaColumn &column : *found)
        if (column.name == name)
            return &column;
    return nullptr;
}

QStringList PublicSchema::tablesWithColumn(const QString &name) const
{
    QStringList names;
    // A QMap is walked in key order, so the names come out sorted.
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        if (column(it.key(), name))
            names.append(it.key());
    return names;
}

QList<ForeignKey> PublicSchema::keysFrom(const QString &table) const
{
    QList<ForeignKey> keys;
    for (const ForeignKey &key : foreignKeys)
        if (key.table == table)
            keys.append(key);
    return keys;
}

PublicSchema readPublicSchema(SuperuserSession &database)
{
    PublicSchema schema;
    // The join with the tables view leaves out views. PostgreSQL names an array type after its
    // element with a leading underscore, so a uuid array has the udt_name _uuid and ltrim makes it
    // uuid.
    const auto columns = database.query(
        "select c.table_name, c.column_name, c.data_type, "
        "       case when c.data_type = 'ARRAY' then ltrim(c.udt_name, '_') else '' end, c.is_nullable "
        "  from information_schema.columns c "
        "  join information_schema.tables t on t.table_schema = c.table_schema and t.table_name = c.table_name "
        " where c.table_schema = 'public' and t.table_type = 'BASE TABLE' "
        " order by c.table_name, c.ordinal_position");
    // The first row of a table creates its entry, and the ordering by ordinal_position keeps the
    // columns as the table declares them. The list of allowed texts starts empty.
    for (const QStringList &row : columns)
        schema.tables[row[0]].append({row[1], row[2], row[3], row[4] == QStringLiteral("YES"), {}});

    // "CHECK ((status = ANY (ARRAY['draft'::text, ...])))": the listed texts, in their order.
    static const QRegularExpression listed(QStringLiteral(R"('((?:[^']|'')*)'::text)"));
    // PostgreSQL prints a condition written as "in (...)" in the "= ANY (ARRAY[" form too, so both
    // are found. Constraints over several columns are left out, which makes conkey[1] the one
    // column concerned.
    const auto checks = database.query("select c.relname, a.attname, pg_get_constraintdef(k.oid) "
                                       "  from pg_constraint k "
                                       "  join pg_class c on c.oid = k.conrelid "
                                       "  join pg_namespace n on n.oid = c.relnamespace "
                                       "  join pg_attribute a on a.attrelid = k.conrelid and a.attnum = k.conkey[1] "
                                       " where k.contype = 'c' and n.nspname = 'public' and cardinality(k.conkey) = 1 "
                                       "   and pg_get_constraintdef(k.oid) like '%= ANY (ARRAY[%'");
    for (const QStringList &row : checks) {
        for (SchemaColumn &column : schema.tables[row[0]]) {
            if (column.name != row[1])
                continue;
            // From 'draft'::text, 'it''s'::text the captures are draft and it''s; SQL doubles a
            // quote inside a literal, so the second is stored as it's.
            for (auto match = listed.globalMatch(row[2]); match.hasNext();)
                column.allowed.append(match.next().captured(1).replace(QStringLiteral("''"), QStringLiteral("'")));
        }
    }

    // A target in public keeps its bare name and can be looked up in the tables map; one
    // elsewhere, such as auth.users, carries its schema and has no entry there.
    const auto keys = database.query(
        "select k.conname, source.relname, a.attname, "
        "       case when tn.nspname = 'public' then target.relname else tn.nspname || '.' || target.relname end "
        "  from pg_constraint k "
        "  join pg_class source on source.oid = k.conrelid "
        "  join pg_namespace n on n.oid = source.relnamespace "
        "  join pg_class target on target.oid = k.confrelid "
        "  join pg_namespace tn on tn.oid = target.relnamespace "
        "  join pg_attribute a on a.attrelid = k.conrelid and a.attnum = k.conkey[1] "
        " where k.contype = 'f' and n.nspname = 'public' and cardinality(k.conkey) = 1 "
        " order by source.relname, k.conname");
    for (const QStringList &row : keys)
        schema.foreignKeys.append({row[0], row[1], row[2], row[3]});
    return schema;
}

} // namespace korvan::testing
