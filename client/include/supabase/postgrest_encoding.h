#pragma once

#include "supabase/exceptions.h"
#include "supabase/http.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <optional>

// Pure helpers for the REST wire grammar: value rendering, quoting and percent-encoding, and the
// parsing of REST answers. Kept free of any network so every rule is testable on its own.
namespace supabase::postgrest {

// Renders a filter value as REST text: null → "null", bools → "true"/"false", QDateTime → ISO 8601
// with milliseconds and offset, QDate → yyyy-MM-dd, lists → the array literal {"a","b"} (every element
// double-quoted with \ and " escaped, a missing one NULL, a list in the list an inner array), maps/JSON objects →
// compact JSON, anything else → its text.
[[nodiscard]] QString valueText(const QVariant &value);

// Percent-encodes a query-string key or value: everything but unreserved characters and the grammar
// characters , ( ) . : * ! > - _ ~ is encoded, so "+" becomes %2B and "\"" %22.
[[nodiscard]] QByteArray encodeQueryComponent(const QString &text);

// Builds an encoded query string ("a=b&c=d") from raw key/value pairs, in order.
[[nodiscard]] QByteArray encodeQuery(const QList<QPair<QString, QString>> &params);

// "(1,2,\"a,b\",\"c\\\"d\")": numbers stay bare, every other item is double-quoted with \ and " escaped. The empty
// text alone goes twice, ("",""), since PostgREST reads ("") as the empty list, which matches nothing. A missing value
// (an invalid or null QVariant other than a text) throws Exception: it would be read as the text "null".
[[nodiscard]] QString inList(const QVariantList &values);

// The text double-quoted, with \ and " escaped: a value of an in-list or an or()/and() expression taken literally.
[[nodiscard]] QString quoted(const QString &text);

// A value inside an or()/and() expression: double-quoted (with \ and " escaped) when it holds one
// of , . : ( ) " \ { } or a blank, else as is; an array literal without braces inside it stays as is.
[[nodiscard]] QString logicValue(const QString &value);

// One condition of an or()/and() expression, "col.op.value" with the value quoted as needed;
// lists given to "in" become an in-list.
[[nodiscard]] QString condition(const QString &column, const QString &op, const QVariant &value);

// Removes blanks outside double quotes, as the REST grammar ignores them anyway.
[[nodiscard]] QString cleanSelect(const QString &columns);

// "col.desc.nullslast" and friends.
[[nodiscard]] QString orderTerm(const QString &column, bool ascending, bool nullsFirst);

// `columns=` text of an array insert: the union of keys of every object, each double-quoted, in the
// order first seen.
[[nodiscard]] QString columnsOf(const QJsonArray &rows);

struct ContentRange
{
    std::optional<qint64> first;
    std::optional<qint64> last;
    std::optional<qint64> total; // absent when "*"
    bool operator==(const ContentRange &) const = default;
};

// Parses "0-24/3573", "*/0", "0-9/*", "*/*"; nullopt for anything else.
[[nodiscard]] std::optional<ContentRange> parseContentRange(const QByteArray &header);

// Turns a non-2xx REST answer into the exception to throw (reads code/message/details/hint).
[[nodiscard]] PostgrestException errorFromResponse(const HttpResponse &response);

} // namespace supabase::postgrest
