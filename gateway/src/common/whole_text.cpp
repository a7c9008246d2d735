/*
 * Finds characters in request text that would cut it short or stay unseen, and checks the spelling
 * of UUIDs. For JSON, memberHoldingNul and valueHoldsNul call each other to walk nested objects
 * and arrays, stopping at the first hit.
 */
#include "common/whole_text.h"

#include <QJsonArray>

#include <algorithm>

namespace korvan::gateway {

namespace {

bool valueHoldsNul(const QJsonValue &value)
{
    if (value.isString())
        return holdsNul(value.toString());
    // The inner member's name is dropped: the caller reports the outermost member that contains
    // it.
    if (value.isObject())
        return memberHoldingNul(value.toObject()).has_value();
    // Numbers, booleans and null convert to an empty array, for which any_of is false.
    const QJsonArray items = value.toArray();
    return std::any_of(items.begin(), items.end(), [](const QJsonValue &item) { return valueHoldsNul(item); });
}

QString shownName(QString name)
{
    return name.replace(QChar(0), QStringLiteral("\\u0000"));
}

} // namespace

bool holdsNul(QStringView text)
{
    return text.contains(QChar(0));
}

bool holdsControlCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool holdsInvisibleCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Format || category == QChar::Separator_Line ||
               category == QChar::Separator_Paragraph;
    });
}

std::optional<QUuid> wholeUuid(QStringView text)
{
    const QUuid uuid = QUuid::fromString(text);
    // Respelling the parsed value and comparing refuses braces and trailing text. The all-zero
    // UUID is refused too, as it is also what fromString returns on failure.
    if (uuid.isNull() || text.compare(uuid.toString(QUuid::WithoutBraces), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return uuid;
}

std::optional<QString> memberHoldingNul(const QJsonObject &object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (holdsNul(it.key()) || valueHoldsNul(it.value()))
            return shownName(it.key());
    }
    return std::nullopt;
}

std::optional<QString> itemHoldingNul(const QList<QPair<QString, QString>> &items)
{
    for (const auto &[name, value] : items) {
        if (holdsNul(name) || holdsNul(value))
            return shownName(name);
    }
    return std::nullopt;
}

} // namespace korvan::gateway
