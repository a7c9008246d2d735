#pragma once

#include <supabase/query_builder.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace korvan {

// An alternative of case-insensitive "contains" matches of the text on each column, for an or() filter.
// The value is quoted, so no character of a typed search can add, end or change a condition.
[[nodiscard]] QString containsAnyOf(const QStringList &columns, const QString &text);

// Texts as the values of an "in" condition.
[[nodiscard]] QVariantList asVariants(const QStringList &texts);

// Newest first, nulls last: how every list of the program is ordered by its date.
[[nodiscard]] supabase::OrderOptions newestFirst();

// The two orders of the lists by name. The backend's name columns sort as a shop reads them, whatever the case
// ("ancona", "Milano", "roma"), and no screen sorts a list again.
// By name from A to Z: the people, customers and staff.
[[nodiscard]] supabase::QueryBuilder alphabetical(supabase::QueryBuilder query);
// By name from Z to A, nulls last: stores, brands, models and providers. Where the program takes the first of such
// a list for the user (the session's store, a new line's provider, the store a target without one shows), it is
// the name that sorts last.
[[nodiscard]] supabase::QueryBuilder reverseAlphabetical(supabase::QueryBuilder query);

// True only for a UUID in its usual 8-4-4-4-12 hexadecimal form, without braces: the one shape of an id
// that may come from outside (a link's query) and still shape a filter.
[[nodiscard]] bool isUuidText(const QString &text);

// "column.eq.\"value\"": an equality inside an or() filter with the value always quoted.
[[nodiscard]] QString quotedEquality(const QString &column, const QString &value);

// A date-time as filter text with its offset from UTC ("2026-12-01T00:00:00.000+01:00"), so that a database
// session in any zone reads the same instant.
[[nodiscard]] QString instantText(const QDateTime &dateTime);

} // namespace korvan
