#pragma once

#include <supabase/query_builder.h>

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace korvan {

// One or-filter text of case-insensitive "contains" conditions, one per column, in the columns' order. The
// value is quoted by the encoder, so no character of the search can add, end or change a condition.
[[nodiscard]] QString containingAny(const QStringList &columns, const QString &text);

// Texts as the values of an "in" condition.
[[nodiscard]] QVariantList asVariants(const QStringList &texts);

// Newest first, nulls last: how every list of the program is ordered by its date.
[[nodiscard]] supabase::OrderOptions newestFirst();

} // namespace korvan
