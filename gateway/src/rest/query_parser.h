#pragma once

#include "rest/query_model.h"

#include <QPair>
#include <QSet>

#include <limits>

namespace korvan::gateway::rest {

// The grammar of the query string. Every function throws RestException (PGRST100 and friends) on bad input.
[[nodiscard]] std::vector<SelectItem> parseSelect(const QString &text);
[[nodiscard]] Operation parseOperation(const QString &text);
[[nodiscard]] Condition parseLogicTree(const QString &key, const QString &text, bool isAnd, bool negated);
[[nodiscard]] std::vector<OrderTerm> parseOrder(const QString &text);
[[nodiscard]] Field parseField(const QString &text);
[[nodiscard]] QStringList parseColumns(const QString &text);

// What reading one query string has taken so far, over all its parameters. Leaves (filters, those of logic trees
// included) are held to maxFilters as they are read, so that a query past the limit is refused before the rest of it
// is read; the characters looked at stay within a few times the query's length, whatever it holds.
struct QueryReading
{
    int maxFilters = std::numeric_limits<int>::max();
    qint64 leaves = 0;
    qint64 charactersLooked = 0;
};

// Splits every key of the query string into the level it applies to and parses its value. Keys listed in
// argumentNames (the parameters of a function read through GET) are kept aside as arguments.
[[nodiscard]] QueryParams parseQuery(const QList<QPair<QString, QString>> &items,
                                     const QSet<QString> &argumentNames = {});
[[nodiscard]] QueryParams parseQuery(const QList<QPair<QString, QString>> &items, const QSet<QString> &argumentNames,
                                     QueryReading &reading);

} // namespace korvan::gateway::rest
