#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvan::gateway::rest {

// One `->key` or `->>key` step of a JSON path.
struct JsonStep
{
    bool asText = false;
    QString key;

    bool operator==(const JsonStep &) const = default;
};

// A column, possibly followed by a JSON path.
struct Field
{
    QString name;
    QList<JsonStep> path;

    bool operator==(const Field &) const = default;
};

enum class JoinKind { Default, Inner, Left };

// One entry of `select`: `*`, a column (alias, JSON path, cast) or an embedded resource with its own list.
struct SelectItem
{
    enum class Kind { Star, Column, Embed };
    Kind kind = Kind::Column;
    QString alias;
    Field field;
    QString cast;
    QString relation;
    QString hint;
    JoinKind join = JoinKind::Default;
    std::vector<SelectItem> children;

    [[nodiscard]] QString outputName() const;
    bool operator==(const SelectItem &) const = default;
};

enum class Operator {
    Eq,
    Neq,
    Gt,
    Gte,
    Lt,
    Lte,
    Like,
    Ilike,
    Match,
    Imatch,
    Is,
    IsDistinct,
    In,
    Cs,
    Cd,
    Ov,
    Sl,
    Sr,
    Nxr,
    Nxl,
    Adj,
    Fts,
    Plfts,
    Phfts,
    Wfts
};
enum class Quantifier { None, Any, All };

// The right-hand side of a filter: `[not.]op[(modifier)].value`.
struct Operation
{
    bool negated = false;
    Operator op = Operator::Eq;
    Quantifier quantifier = Quantifier::None;
    QString ftsConfig;
    QString value;    // verbatim text after the operator
    QStringList list; // items of `in.(...)` and of `(any)`/`(all)` arrays

    bool operator==(const Operation &) const = default;
};

// A leaf filter or an and/or tree of them.
struct Condition
{
    enum class Kind { Filter, And, Or };
    Kind kind = Kind::Filter;
    bool negated = false; // trees only; a leaf carries its own in Operation
    Field field;
    Operation operation;
    std::vector<Condition> children;

    bool operator==(const Condition &) const = default;
};

struct OrderTerm
{
    QString relation; // set for `rel(col)` terms
    Field field;
    bool descending = false;
    std::optional<bool> nullsFirst;

    bool operator==(const OrderTerm &) const = default;
};

// What the query string asks of one level: the root (empty path) or an embed named by its path.
struct LevelParams
{
    std::vector<Condition> conditions;
    std::vector<OrderTerm> order;
    std::optional<qint64> limit;
    std::optional<qint64> offset;

    bool operator==(const LevelParams &) const = default;
};

using EmbedPath = QStringList;

// The query string, parsed.
struct QueryParams
{
    std::vector<SelectItem> select; // `*` when absent
    bool selectGiven = false;
    QMap<EmbedPath, LevelParams> levels; // key {} is the root
    std::optional<QStringList> columns;
    QStringList onConflict;
    QList<QPair<QString, QString>> arguments; // RPC arguments taken out of a GET query

    bool operator==(const QueryParams &) const = default;
};

} // namespace korvan::gateway::rest
