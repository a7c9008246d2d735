#pragma once

#include "rest/query_model.h"

#include <QPair>
#include <QSet>

namespace korvan::gateway::rest {

// The grammar of the query string. Every function throws RestException (PGRST100 and friends) on bad input.
[[nodiscard]] std::vector<SelectItem> parseSelect(const QString &text);
[[nodiscard]] Operation parseOperation(const QString &text);
[[nodiscard]] Condition parseLogicTree(const QString &key, const QString &text, bool isAnd, bool negated);
[[nodiscard]] std::vector<OrderTerm> parseOrder(const QString &text);
[[nodiscard]] Field parseField(const QString &text);
[[nodiscard]] QStringList parseColumns(const QString &text);

// Splits every key of the query string into the level it applies to and parses its value. Keys listed in
// argumentNames (the parameters of a function read through GET) are kept aside as arguments.
[[nodiscard]] QueryParams parseQuery(const QList<QPair<QString, QString>> &items,
                                     const QSet<QString> &argumentNames = {});

} // namespace korvan::gateway::rest
