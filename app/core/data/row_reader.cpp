/*
 * Converts single columns of a JSON row to Qt types, looked up by key. The strict readers go
 * through present(), which tells an absent column from a mistyped one, and then choose what
 * absence means: an exception, an empty optional or a fallback. lenientDateTime and integerOrZero
 * inspect the value themselves, so bad data gives an empty optional or 0 instead of a
 * RecordFormatError. The nullable pair goes the other way, from optional to JSON.
 */
#include "core/data/row_reader.h"

#include <cmath>

namespace korvan::row {

namespace {

[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    // Both arguments go in at once, so a %2 inside the key is not replaced in turn. expected is
    // read as Latin-1, so accented UTF-8 literals would come out garbled.
    throw RecordFormatError(QStringLiteral("Colonna %1: attesa %2").arg(key, QLatin1String(expected)).toStdString());
}

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The column's value when it has one; a value of another type than the column's is a format error.
std::optional<QJsonValue> present(const QJsonObject &row, const QString &key, bool (QJsonValue::*hasType)() const,
                                  const char *expected)
{
    // value() gives Undefined for a missing key, which absent() treats like null; testing that
    // before the type keeps a null column from being reported as mistyped.
    const QJsonValue value = row.value(key);
    if (absent(value))
        return std::nullopt;
    if (!(value.*hasType)())
        wrongType(key, expected);
    return value;
}

} // namespace

QString requiredText(const QJsonObject &row, const QString &key)
{
    const auto value = present(row, key, &QJsonValue::isString, "un testo");
    if (!value)
        throw RecordFormatError(QStringLiteral("Colonna obbligatoria mancante: %1").arg(key).toStdString());
    return value->toString();
}

QString textOr(const QJsonObject &row, const QString &key, const QString &fallback)
{
    // An empty text counts as present, so "" is returned as it is and does not give way to the
    // fallback.
    return optionalText(row, key).value_or(fallback);
}

std::optional<QString> optionalText(const QJsonObject &row, const QString &key)
{
    const auto value = present(row, key, &QJsonValue::isString, "un testo");
    return value ? std::optional(value->toString()) : std::nullopt;
}

bool flagOr(const QJsonObject &row, const QString &key, bool fallback)
{
    const auto value = present(row, key, &QJsonValue::isBool, "un valore vero o falso");
    return value ? value->toBool() : fallback;
}

std::optional<double> optionalReal(const QJsonObject &row, const QString &key)
{
    const auto value = present(row, key, &QJsonValue::isDouble, "un numero");
    return value ? std::optional(value->toDouble()) : std::nullopt;
}

qint64 requiredInteger(const QJsonObject &row, const QString &key)
{
    const auto value = present(row, key, &QJsonValue::isDouble, "un numero");
    if (!value)
        throw RecordFormatError(QStringLiteral("Colonna obbligatoria mancante: %1").arg(key).toStdString());
    const double number = value->toDouble();
    // JSON numbers arrive as doubles: 12.0 equals its floor and reads as 12, while 12.5 has floor
    // 12 and fails.
    if (number != std::floor(number))
        throw RecordFormatError(QStringLiteral("La colonna %1 non è un numero intero").arg(key).toStdString());
    return qint64(number);
}

namespace {

std::optional<QDateTime> parsedDateTime(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

std::optional<QDateTime> lenientDateTime(const QJsonObject &row, const QString &key)
{
    // Bypasses present(), so a number here gives no date where strictDateTime would throw.
    const QJsonValue value = row.value(key);
    if (!value.isString())
        return std::nullopt;
    return parsedDateTime(value.toString());
}

std::optional<QDateTime> strictDateTime(const QJsonObject &row, const QString &key)
{
    const auto value = present(row, key, &QJsonValue::isString, "una data");
    if (!value)
        return std::nullopt;
    // An empty text is present but does not parse, so it fails here instead of counting as no
    // date.
    const auto parsed = parsedDateTime(value->toString());
    if (!parsed)
        throw RecordFormatError(QStringLiteral("La colonna %1 non è una data valida").arg(key).toStdString());
    return parsed;
}

qint64 integerOrZero(const QJsonObject &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number == std::floor(number) ? qint64(number) : 0;
    }
    // The whole text must parse in base 10: "42" gives 42, while "42 kg" clears ok and gives 0.
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok, 10);
        return ok ? number : 0;
    }
    return 0;
}

QStringList textList(const QJsonObject &row, const QString &key)
{
    QStringList texts;
    // An absent column gives an empty list. value_or returns its own array, which the loop keeps
    // alive. One entry that is not a text, null included, fails the whole read.
    for (const QJsonValue entry : optionalArray(row, key).value_or(QJsonArray())) {
        if (!entry.isString())
            wrongType(key, "un elenco di testi");
        texts.append(entry.toString());
    }
    return texts;
}

std::optional<QJsonArray> optionalArray(const QJsonObject &row, const QString &key)
{
    const auto value = present(row, key, &QJsonValue::isArray, "un elenco");
    return value ? std::optional(value->toArray()) : std::nullopt;
}

QJsonValue nullable(const std::optional<QString> &value)
{
    // Null keeps the key in the row; inserting an Undefined value into a QJsonObject would remove
    // it.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue nullable(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace korvan::row
