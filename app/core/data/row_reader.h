#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace korvan {

// A row that does not have the shape a record needs; the repository reports it as its own failure.
class RecordFormatError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A value no reading of the record can take (a quota that is a text, a required period bound left out):
// a fault of whoever wrote the row, which repositories let through as it is instead of reporting it as
// their own failure.
class RecordTypeError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Readers of one column of a backend row. "Absent" is a missing key or a null value; a value of
// another type than the record expects is always a RecordFormatError.
namespace row {

[[nodiscard]] QString requiredText(const QJsonObject &row, const QString &key);
[[nodiscard]] QString textOr(const QJsonObject &row, const QString &key, const QString &fallback = {});
[[nodiscard]] std::optional<QString> optionalText(const QJsonObject &row, const QString &key);
[[nodiscard]] bool flagOr(const QJsonObject &row, const QString &key, bool fallback);
[[nodiscard]] std::optional<double> optionalReal(const QJsonObject &row, const QString &key);
// Absent, null, not a number or a number with a fraction fails the read.
[[nodiscard]] qint64 requiredInteger(const QJsonObject &row, const QString &key);
// Lenient: an unparsable text gives no date rather than a failure.
[[nodiscard]] std::optional<QDateTime> lenientDateTime(const QJsonObject &row, const QString &key);
// Absent or null gives no date; any other value that is not a valid date-time text fails the read.
[[nodiscard]] std::optional<QDateTime> strictDateTime(const QJsonObject &row, const QString &key);
// A whole number or a decimal integer text; anything else (null, "12.5", a fraction) reads as 0.
[[nodiscard]] qint64 integerOrZero(const QJsonObject &row, const QString &key);
[[nodiscard]] QStringList textList(const QJsonObject &row, const QString &key);
// The array under key, absent giving none; anything but an array is a RecordFormatError.
[[nodiscard]] std::optional<QJsonArray> optionalArray(const QJsonObject &row, const QString &key);

// Writers: null for none.
[[nodiscard]] QJsonValue nullable(const std::optional<QString> &value);
[[nodiscard]] QJsonValue nullable(const std::optional<double> &value);

} // namespace row
} // namespace korvan
