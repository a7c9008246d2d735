#include "supabase/postgrest_encoding.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace supabase::postgrest {

namespace {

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

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString listLiteral(const QVariantList &items)
{
    QStringList parts;
    for (const QVariant &item : items)
        parts.append(valueText(item));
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
        const bool bare = isNumeric(value) || !value.isValid() || value.isNull() || value.typeId() == QMetaType::Bool;
        items.append(bare ? valueText(value) : quoted(valueText(value)));
    }
    return QLatin1Char('(') + items.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString logicValue(const QString &value)
{
    static const QRegularExpression reserved(QStringLiteral(R"re([,.:()"\\\s])re"));
    const bool arrayLiteral = value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}'));
    if (arrayLiteral || (!value.isEmpty() && !value.contains(reserved)))
        return value;
    return quoted(value);
}

QString condition(const QString &column, const QString &op, const QVariant &value)
{
    const bool list = value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
    if (op == QLatin1String("in") && list)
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
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(?:\*|(\d+)-(\d+))/(\*|\d+)\s*$)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range;
    if (match.hasCaptured(1)) {
        range.first = match.captured(1).toLongLong();
        range.last = match.captured(2).toLongLong();
    }
    if (match.captured(3) != QLatin1String("*"))
        range.total = match.captured(3).toLongLong();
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
