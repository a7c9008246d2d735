/*
 * Translates the parsed query parameters into SQL fragments, with request values kept apart as
 * numbered parameters and names checked against the schema cache or quoted. SqlBuilder::level does
 * the main work: it handles one table and calls itself for each embedded relation, which becomes a
 * correlated subquery inside its parent's select list. One parameter list and one alias counter
 * serve all levels, so fragments can be nested and joined without renumbering. Each level records
 * the query paths it consumed, and checkAllLevelsUsed compares them with the request, so it must
 * run after the levels are built.
 */
#include "rest/sql_builder.h"

#include "rest/rest_error.h"

namespace korvan::gateway::rest {

namespace {

// The lookup ignores case, while the fallback quotes the spelling as given: `INT8` becomes bigint,
// but `Mood` stays \"Mood\". Modifiers are not parsed, so `varchar(10)` is quoted whole as one
// type name.
QByteArray castType(const QString &requested)
{
    // Common spellings map to their canonical names; anything else goes through as a quoted type name,
    // so an unknown type is PostgreSQL's error, never SQL text.
    static const QHash<QString, QByteArray> known{
        {"text", "text"},
        {"varchar", "varchar"},
        {"int", "integer"},
        {"integer", "integer"},
        {"int4", "integer"},
        {"int2", "smallint"},
        {"smallint", "smallint"},
        {"bigint", "bigint"},
        {"int8", "bigint"},
        {"numeric", "numeric"},
        {"decimal", "numeric"},
        {"real", "real"},
        {"float4", "real"},
        {"float", "double precision"},
        {"float8", "double precision"},
        {"double precision", "double precision"},
        {"bool", "boolean"},
        {"boolean", "boolean"},
        {"date", "date"},
        {"time", "time"},
        {"timestamp", "timestamp"},
        {"timestamptz", "timestamptz"},
        {"uuid", "uuid"},
        {"json", "json"},
        {"jsonb", "jsonb"},
        {"text[]", "text[]"},
        {"integer[]", "integer[]"},
        {"int[]", "integer[]"},
    };
    const auto found = known.constFind(requested.toLower());
    return found != known.constEnd() ? found.value() : quoteIdentifier(requested);
}

// The four text-search entries are function names, not infix operators; SqlBuilder::leaf puts them
// after `@@` and calls them. IS and = ANY need an operand of a special form, so leaf writes those
// two itself.
QByteArray sqlOperator(Operator op)
{
    switch (op) {
    case Operator::Eq:
        return "=";
    case Operator::Neq:
        return "<>";
    case Operator::Gt:
        return ">";
    case Operator::Gte:
        return ">=";
    case Operator::Lt:
        return "<";
    case Operator::Lte:
        return "<=";
    case Operator::Like:
        return "LIKE";
    case Operator::Ilike:
        return "ILIKE";
    case Operator::Match:
        return "~";
    case Operator::Imatch:
        return "~*";
    case Operator::Cs:
        return "@>";
    case Operator::Cd:
        return "<@";
    case Operator::Ov:
        return "&&";
    case Operator::Sl:
        return "<<";
    case Operator::Sr:
        return ">>";
    case Operator::Nxr:
        return "&<";
    case Operator::Nxl:
        return "&>";
    case Operator::Adj:
        return "-|-";
    case Operator::Fts:
        return "to_tsquery";
    case Operator::Plfts:
        return "plainto_tsquery";
    case Operator::Phfts:
        return "phraseto_tsquery";
    case Operator::Wfts:
        return "websearch_to_tsquery";
    case Operator::Is:
        return "IS";
    case Operator::IsDistinct:
        return "IS DISTINCT FROM";
    case Operator::In:
        return "= ANY";
    }
    return "=";
}

// `*` is the URL-friendly wildcard, so `jo*` becomes `jo%`. A `%` or `_` already in the value
// keeps its LIKE meaning.
QString likePattern(QString value)
{
    return value.replace(u'*', u'%');
}

// Gives, for instance, `\"_k1\".\"customer_id\" = \"_k0\".\"id\"`; a key over several columns
// yields one equality per column, joined by AND. The origin alias belongs to the enclosing query,
// which is what correlates the subquery with the outer row.
QByteArray joinCondition(const Relationship &relationship, const QByteArray &originAlias, const QByteArray &targetAlias)
{
    QByteArrayList parts;
    for (const auto &[originColumn, targetColumn] : relationship.joinColumns())
        parts.append(targetAlias + '.' + quoteIdentifier(targetColumn) + " = " + originAlias + '.' +
                     quoteIdentifier(originColumn));
    return parts.join(" AND ");
}

QString pathText(const EmbedPath &path)
{
    return path.join(u'.');
}

} // namespace

// Naming the schema keeps the table independent of the session's search_path.
QByteArray qualifiedName(const QString &name)
{
    return "\"public\"." + quoteIdentifier(name);
}

// Every element is quoted, so commas, braces, empty strings and the word NULL are read as plain
// text. The items a and b\"c give {\"a\",\"b\\\"c\"}, and an empty list gives {}, a valid empty
// array.
QByteArray arrayLiteral(const QStringList &items)
{
    QByteArrayList quoted;
    for (const QString &item : items) {
        QByteArray text = item.toUtf8();
        // Backslashes go first; in the other order the ones added before quotes would be doubled
        // themselves.
        text.replace('\\', "\\\\").replace('"', "\\\"");
        quoted.append('"' + text + '"');
    }
    return '{' + quoted.join(',') + '}';
}

// The leading space lets the result be appended directly, and no conditions give no clause at all.
// Joining with AND is correct only because condition() puts its OR groups in parentheses.
QByteArray LevelSql::whereClause() const
{
    return where.isEmpty() ? QByteArray() : " WHERE " + where.join(" AND ");
}

SqlBuilder::SqlBuilder(const SchemaCache &cache, const QueryParams &query) : m_cache(cache), m_query(query) {}

// The number is the list's size after appending, so the first value is $1. It is fixed from then
// on: a fragment may be moved or repeated in the statement, but no parameter may be inserted or
// removed before it.
QByteArray SqlBuilder::bind(const std::optional<QByteArray> &value)
{
    m_params.append(value);
    return '$' + QByteArray::number(m_params.size());
}

// The counter runs across the whole statement, so an inner subquery never hides an outer alias
// that its join condition refers to, even when a table embeds itself.
QByteArray SqlBuilder::nextAlias()
{
    return "\"_k" + QByteArray::number(m_aliases++) + '"';
}

// Rejects columns the cache does not know before any SQL is written for them. The path data->a->>0
// becomes `\"_k0\".\"data\"->$1::text->>$2::integer`, with the keys as parameters.
QByteArray SqlBuilder::columnExpression(const Table &table, const QByteArray &alias, const Field &field)
{
    if (!table.column(field.name))
        throw RestException(errors::undefinedColumn(field.name, table.name));
    QByteArray expression = alias + '.' + quoteIdentifier(field.name);
    for (const JsonStep &step : field.path) {
        bool isIndex = false;
        step.key.toInt(&isIndex);
        // The -> operators exist for both text keys and integer positions, so the parameter's type
        // must be spelled out. A key that parses as an integer is taken as an array position,
        // negative ones included.
        expression += (step.asText ? "->>" : "->") + bind(step.key.toUtf8()) + (isIndex ? "::integer" : "::text");
    }
    return expression;
}

// Looks at every level, embedded ones too; order, limit and offset do not count as conditions.
bool SqlBuilder::hasAnyCondition() const
{
    for (const LevelParams &level : m_query.levels) {
        if (!level.conditions.empty())
            return true;
    }
    return false;
}

// Without this check, a filter on a relation missing from `select` would be dropped silently and
// the caller would get unfiltered rows.
void SqlBuilder::checkAllLevelsUsed() const
{
    for (auto it = m_query.levels.constBegin(); it != m_query.levels.constEnd(); ++it) {
        if (!m_usedPaths.contains(it.key()))
            throw RestException(errors::embedNotSelected(pathText(it.key())));
    }
}

// An embed can be addressed by its output name or by its relation name. For `buyer:customers(*)`,
// filters under `buyer` and under `customers` are both applied, and both paths count as used.
LevelParams SqlBuilder::paramsFor(const EmbedPath &path, const EmbedPath &otherPath)
{
    m_usedPaths.insert(path);
    LevelParams params = m_query.levels.value(path);
    if (otherPath.isEmpty() || otherPath == path || !m_query.levels.contains(otherPath))
        return params;
    m_usedPaths.insert(otherPath);
    const LevelParams other = m_query.levels.value(otherPath);
    params.conditions.insert(params.conditions.end(), other.conditions.begin(), other.conditions.end());
    params.order.insert(params.order.end(), other.order.begin(), other.order.end());
    // Conditions and order terms add up, but there can be only one limit and one offset, so those
    // under the output name win.
    params.limit = params.limit ? params.limit : other.limit;
    params.offset = params.offset ? params.offset : other.offset;
    return params;
}

// Returns separate pieces rather than a finished SELECT because the parent needs them apart: FROM
// and WHERE alone for existence tests, everything together for the embedded rows.
LevelSql SqlBuilder::level(const Table &table, const QByteArray &alias, const std::vector<SelectItem> &items,
                           const EmbedPath &path, const EmbedPath &otherPath)
{
    const LevelParams params = paramsFor(path, otherPath);
    LevelSql sql;

    struct Embed
    {
        const SelectItem *item;
        Relationship relationship;
        QByteArray body; // FROM … WHERE … of the embedded rows, correlated with this level
    };
    std::vector<Embed> embeds;
    QByteArrayList columns;
    for (const SelectItem &item : items) {
        if (item.kind != SelectItem::Kind::Embed) {
            columns.append(selectItem(table, alias, item));
            continue;
        }
        auto resolved = m_cache.relationship(table.name, item.relation, item.hint);
        if (auto *error = std::get_if<RestError>(&resolved))
            throw RestException(*error);
        const Relationship relationship = std::get<Relationship>(resolved);
        const Table *target = m_cache.table(relationship.target);
        if (!target)
            throw RestException(errors::noRelationship(table.name, item.relation));
        const QByteArray childAlias = nextAlias();
        // Only the last step may use the relation name; the steps before it are the output names
        // of the enclosing embeds.
        LevelSql child = level(*target, childAlias, item.children, path + QStringList{item.outputName()},
                               path + QStringList{item.relation});
        // The join condition ties the child to the current parent row; without it the subquery
        // would cover the whole target table.
        child.where.prepend(joinCondition(relationship, alias, childAlias));
        const QByteArray body = " FROM " + qualifiedName(target->name) + ' ' + childAlias + child.whereClause();
        // Order and limit stay out of the body, so a `limit=0` on the embed empties its output but
        // does not change whether related rows exist. The body may occur several times in the
        // statement, each time with the same parameters.
        embeds.push_back({&item, relationship, body});
        // An embed with no columns adds nothing to the output, but it is already registered and
        // can still filter the parent's rows.
        if (item.children.empty())
            continue;
        QByteArray rows = "SELECT " + child.select + body + child.order + child.limit;
        if (relationship.toOne) {
            // A subquery used as a value fails in PostgreSQL if it returns a second row; with no
            // row the embed is null.
            if (child.limit.isEmpty())
                rows += " LIMIT 1";
            columns.append("(SELECT row_to_json(_e) FROM (" + rows + ") _e) AS " + quoteIdentifier(item.outputName()));
        } else {
            // json_agg over no rows gives NULL, so COALESCE supplies the empty array. Order and
            // limit sit in the inner query and so take effect before the rows are aggregated.
            columns.append("COALESCE((SELECT json_agg(_e) FROM (" + rows + ") _e), '[]') AS " +
                           quoteIdentifier(item.outputName()));
        }
    }
    sql.select = columns.join(", ");

    // `embed=is.null` / `embed=not.is.null`, also inside or/and trees: whether related rows exist.
    const EmbedTest embedTest = [&](const Condition &leaf) -> QByteArray {
        // A JSON path can only apply to a real column. An empty answer means the filter is not
        // about an embed, and condition() then treats it as an ordinary column filter.
        if (!leaf.field.path.isEmpty())
            return {};
        for (const Embed &embed : embeds) {
            // An embed's output name takes precedence over a column of the same name in filters.
            if (embed.item->outputName() != leaf.field.name)
                continue;
            const Operation &operation = leaf.operation;
            if (operation.op != Operator::Is || operation.value != u"null")
                throw RestException(errors::invalidEmbedFilter(leaf.field.name));
            // `is.null` asks for no related rows, hence NOT EXISTS; the negated form becomes
            // EXISTS. The child's own filters are in the body, so only rows passing them count.
            return (operation.negated ? "EXISTS (SELECT 1" : "NOT EXISTS (SELECT 1") + embed.body + ')';
        }
        return {};
    };
    // This has to follow the loop over the items, since embedTest searches the list of embeds
    // filled there.
    for (const Condition &condition : params.conditions)
        sql.where.append(this->condition(table, alias, condition, embedTest));
    for (const Embed &embed : embeds) {
        // An inner embed also drops parent rows that have no matching child, instead of returning
        // them with null or an empty array.
        if (embed.item->join == JoinKind::Inner)
            sql.where.append("EXISTS (SELECT 1" + embed.body + ')');
    }

    QByteArrayList terms;
    for (const OrderTerm &term : params.order)
        terms.append(orderTerm(table, alias, term, items));
    if (!terms.isEmpty())
        sql.order = " ORDER BY " + terms.join(", ");
    if (params.limit)
        sql.limit += " LIMIT " + bind(QByteArray::number(*params.limit));
    if (params.offset)
        sql.limit += " OFFSET " + bind(QByteArray::number(*params.offset));
    return sql;
}

// `*` is written out from the cached columns, so a newly added column appears only after a reload.
// If a listed one has been dropped, PostgreSQL reports an undefined column, on which
// RestService::failure can discard the cache.
QByteArray SqlBuilder::selectItem(const Table &table, const QByteArray &alias, const SelectItem &item)
{
    if (item.kind == SelectItem::Kind::Star) {
        QByteArrayList all;
        for (const Column &column : table.columns)
            all.append(alias + '.' + quoteIdentifier(column.name));
        return all.join(", ");
    }
    QByteArray expression = columnExpression(table, alias, item.field);
    // The cast wraps the whole expression, JSON path included, so it converts the extracted value
    // and not the column.
    if (!item.cast.isEmpty())
        expression = "CAST(" + expression + " AS " + castType(item.cast) + ')';
    return expression + " AS " + quoteIdentifier(item.outputName());
}

// Walks the and/or tree and passes embedTest down, so embed tests work at any depth. A group's
// negation applies to its parentheses, as in NOT (a OR b); a filter carries its negation in its
// operation, where leaf or embedTest handles it.
QByteArray SqlBuilder::condition(const Table &table, const QByteArray &alias, const Condition &condition,
                                 const EmbedTest &embedTest)
{
    if (condition.kind == Condition::Kind::Filter) {
        const QByteArray onEmbed = embedTest(condition);
        return onEmbed.isEmpty() ? leaf(table, alias, condition.field, condition.operation) : onEmbed;
    }
    QByteArrayList parts;
    for (const Condition &child : condition.children)
        parts.append(this->condition(table, alias, child, embedTest));
    const QByteArray joined = '(' + parts.join(condition.kind == Condition::Kind::And ? " AND " : " OR ") + ')';
    return condition.negated ? "NOT " + joined : joined;
}

QByteArray SqlBuilder::leaf(const Table &table, const QByteArray &alias, const Field &field, const Operation &operation)
{
    const QByteArray lhs = columnExpression(table, alias, field);
    const bool like = operation.op == Operator::Like || operation.op == Operator::Ilike;
    QByteArray expression;
    switch (operation.op) {
    case Operator::Is: {
        static const QHash<QString, QByteArray> keywords{
            {"null", "NULL"}, {"true", "TRUE"}, {"false", "FALSE"}, {"unknown", "UNKNOWN"}};
        // IS takes a keyword, not a parameter, so the text comes from this fixed table and never
        // from the request.
        expression = lhs + " IS " + keywords.value(operation.value, "NULL");
        break;
    }
    case Operator::In:
        // The whole list travels as one array parameter, so the SQL is the same for any length,
        // and an empty list matches no row instead of being a syntax error.
        expression = lhs + " = ANY(" + bind(arrayLiteral(operation.list)) + ')';
        break;
    case Operator::Fts:
    case Operator::Plfts:
    case Operator::Phfts:
    case Operator::Wfts: {
        // The configuration is bound before the value, giving `to_tsquery($1::regconfig, $2)`;
        // without one, the server's default text-search configuration applies.
        const QByteArray config =
            operation.ftsConfig.isEmpty() ? QByteArray() : bind(operation.ftsConfig.toUtf8()) + "::regconfig, ";
        expression = lhs + " @@ " + sqlOperator(operation.op) + '(' + config + bind(operation.value.toUtf8()) + ')';
        break;
    }
    default:
        if (operation.quantifier != Quantifier::None) {
            // With a quantifier the operands are in the list, not in `value`: LIKE any of a* and
            // b* becomes `LIKE ANY($1)` with {\"a%\",\"b%\"}.
            QStringList items = operation.list;
            if (like)
                std::transform(items.begin(), items.end(), items.begin(), likePattern);
            expression = lhs + ' ' + sqlOperator(operation.op) +
                         (operation.quantifier == Quantifier::Any ? " ANY(" : " ALL(") + bind(arrayLiteral(items)) +
                         ')';
        } else {
            const QString value = like ? likePattern(operation.value) : operation.value;
            expression = lhs + ' ' + sqlOperator(operation.op) + ' ' + bind(value.toUtf8());
        }
    }
    // A comparison with NULL stays NULL under NOT, so a row whose column is NULL passes neither
    // the plain filter nor its negation; IS and IS DISTINCT FROM do not have this gap.
    return operation.negated ? "NOT (" + expression + ')' : expression;
}

QByteArray SqlBuilder::orderTerm(const Table &table, const QByteArray &alias, const OrderTerm &term,
                                 const std::vector<SelectItem> &items)
{
    QByteArray expression;
    if (term.relation.isEmpty()) {
        expression = columnExpression(table, alias, term.field);
    } else {
        QString relation = term.relation;
        QString hint;
        for (const SelectItem &item : items) {
            // The order term may use the embed's output name, so it is traced back to the relation
            // and hint behind it. Without a match the name itself is resolved as a relation, so
            // sorting does not require the embed to be selected.
            if (item.kind == SelectItem::Kind::Embed && item.outputName() == term.relation) {
                relation = item.relation;
                hint = item.hint;
            }
        }
        auto resolved = m_cache.relationship(table.name, relation, hint);
        if (auto *error = std::get_if<RestError>(&resolved))
            throw RestException(*error);
        const Relationship &relationship = std::get<Relationship>(resolved);
        // A to-many relation has no single value per row to sort by.
        if (!relationship.toOne)
            throw RestException(errors::toManyOrder(table.name, term.relation));
        const Table *target = m_cache.table(relationship.target);
        const QByteArray targetAlias = nextAlias();
        // The sort value comes from its own correlated subquery under a fresh alias, independent
        // of the embed's filters; a row without a related one sorts as NULL.
        expression = "(SELECT " + columnExpression(*target, targetAlias, term.field) + " FROM " +
                     qualifiedName(target->name) + ' ' + targetAlias + " WHERE " +
                     joinCondition(relationship, alias, targetAlias) + " LIMIT 1)";
    }
    expression += term.descending ? " DESC" : " ASC";
    // When unset, PostgreSQL's rule applies: NULLs come last in ascending and first in descending
    // order.
    if (term.nullsFirst)
        expression += *term.nullsFirst ? " NULLS FIRST" : " NULLS LAST";
    return expression;
}

} // namespace korvan::gateway::rest
