#include "supabase/postgrest_encoding.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <charconv>

namespace supabase::postgrest {

namespace {

// What PostgREST's grammar takes for blank: ASCII white space.
bool isBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A run of ASCII digits as its number; nothing for anything else, an empty run or one too long included.
std::optional<qint64> digitsValue(QByteArrayView text)
{
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

namespace {

bool isList(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

// An array literal as PostgreSQL reads it: every element double-quoted with \ and " escaped, so that commas, braces,
// blanks, backslashes and the word NULL stay the element's own text, and an empty text stays one; a missing value is
// the bare NULL and a list within the list an inner array. A text is a text even when Qt calls it null.
QString listLiteral(const QVariantList &items)
{
    QStringList parts;
    for (const QVariant &item : items) {
        if (item.typeId() == QMetaType::QString)
            parts.append(quoted(item.toString()));
        else if (isList(item))
            parts.append(listLiteral(item.toList()));
        else if (!item.isValid() || item.isNull())
            parts.append(QStringLiteral("NULL"));
        else
            parts.append(quoted(valueText(item)));
    }
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return valueText(value.toVariant());
}

} // namespace

QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return listLiteral(value.toList());
    case QMetaType::QVariantMap:
        return jsonText(QJsonObject::fromVariantMap(value.toMap()));
    case QMetaType::QJsonObject:
        return jsonText(value.toJsonObject());
    case QMetaType::QJsonArray:
        return jsonText(value.toJsonArray());
    case QMetaType::QJsonValue: {
        const QJsonValue json = value.toJsonValue();
        return json.isNull() || json.isUndefined() ? QStringLiteral("null") : jsonText(json);
    }
    default:
        return value.toString();
    }
}

QByteArray encodeQueryComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text, QByteArrayLiteral(",().:*!>"));
}

QByteArray encodeQuery(const QList<QPair<QString, QString>> &params)
{
    QByteArray query;
    for (const auto &[key, value] : params) {
        if (!query.isEmpty())
            query += '&';
        query += encodeQueryComponent(key) + '=' + encodeQueryComponent(value);
    }
    return query;
}

QString inList(const QVariantList &values)
{
    QStringList items;
    for (const QVariant &value : values) {
        // The backend would read a bare null as the text "null"; SQL's own IN matches no row for a missing value.
        if (value.typeId() != QMetaType::QString && (!value.isValid() || value.isNull()))
            throw Exception(QStringLiteral("An in-list cannot hold a missing value, which matches no row: leave it "
                                           "out, or filter the column with is null"));
        if (value.typeId() == QMetaType::QString)
            items.append(quoted(value.toString()));
        else if (isNumeric(value) || value.typeId() == QMetaType::Bool)
            items.append(valueText(value));
        else
            items.append(quoted(valueText(value)));
    }
    // PostgREST reads a list of the empty text alone as the empty list, which matches nothing: the empty text twice
    // is the same condition, and reaches the database.
    if (items == QStringList{QStringLiteral("\"\"")})
        items.append(items.constFirst());
    return QLatin1Char('(') + items.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString logicValue(const QString &value)
{
    // PostgREST reads a bare value up to the next , or ), but one opening with { only up to its first }, as an array
    // literal: a value goes bare only when it is read back whole.
    const auto reserved = [](QChar c) { return QStringView(u",.:()\"\\{}").contains(c) || isBlank(c.unicode()); };
    const bool wholeArray =
        value.size() >= 2 && value.front() == u'{' && value.back() == u'}' &&
        std::none_of(value.cbegin() + 1, value.cend() - 1, [](QChar c) { return c == u'{' || c == u'}'; });
    if (wholeArray || (!value.isEmpty() && std::none_of(value.cbegin(), value.cend(), reserved)))
        return value;
    return quoted(value);
}

QString condition(const QString &column, const QString &op, const QVariant &value)
{
    if (op == QLatin1String("in") && isList(value))
        return column + QLatin1String(".in.") + inList(value.toList());
    return column + QLatin1Char('.') + op + QLatin1Char('.') + logicValue(valueText(value));
}

QString cleanSelect(const QString &columns)
{
    QString cleaned;
    bool inQuotes = false;
    for (const QChar c : columns) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        if (c.isSpace() && !inQuotes)
            continue;
        cleaned.append(c);
    }
    return cleaned;
}

QString orderTerm(const QString &column, bool ascending, bool nullsFirst)
{
    return column + (ascending ? QLatin1String(".asc") : QLatin1String(".desc")) +
           (nullsFirst ? QLatin1String(".nullsfirst") : QLatin1String(".nullslast"));
}

QString columnsOf(const QJsonArray &rows)
{
    QStringList keys;
    QSet<QString> seen;
    for (const QJsonValue &row : rows) {
        const QJsonObject object = row.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!seen.contains(it.key())) {
                seen.insert(it.key());
                keys.append(quoted(it.key()));
            }
        }
    }
    return keys.join(QLatin1Char(','));
}

std::optional<ContentRange> parseContentRange(const QByteArray &header)
{
    // "<first>-<last>/<total>"; "*" for the rows when there are none, "*" for the total when it was not counted.
    const QByteArray text = header.trimmed();
    const qsizetype slash = text.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    const QByteArrayView rows = QByteArrayView(text).first(slash), total = QByteArrayView(text).sliced(slash + 1);
    ContentRange range;
    if (rows != "*") {
        const qsizetype dash = rows.indexOf('-');
        if (dash < 0)
            return std::nullopt;
        range.first = digitsValue(rows.first(dash));
        range.last = digitsValue(rows.sliced(dash + 1));
        if (!range.first || !range.last)
            return std::nullopt;
    }
    if (total != "*") {
        range.total = digitsValue(total);
        if (!range.total)
            return std::nullopt;
    }
    return range;
}

namespace {

QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return {};
    return jsonText(value);
}

} // namespace

PostgrestException errorFromResponse(const HttpResponse &response)
{
    const QJsonObject body = QJsonDocument::fromJson(response.body).object();
    QString message = textOf(body.value(QLatin1String("message")));
    if (message.isEmpty())
        message = QString::fromUtf8(response.body).trimmed();
    if (message.isEmpty())
        message = response.reasonPhrase.isEmpty() ? QStringLiteral("HTTP %1").arg(response.status)
                                                  : QString::fromUtf8(response.reasonPhrase);
    return PostgrestException(message, textOf(body.value(QLatin1String("code"))),
                              textOf(body.value(QLatin1String("details"))), textOf(body.value(QLatin1String("hint"))),
                              response.status);
}

} // namespace supabase::postgrest
