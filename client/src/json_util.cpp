#include "json_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace supabase::detail {

std::optional<QJsonValue> parseJson(const QByteArray &text)
{
    QJsonParseError error{};
    // QJsonDocument only takes objects and arrays at the top; wrapping lets scalars through too.
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

QByteArray toJsonBytes(const QJsonValue &value)
{
    QJsonArray wrapper{value};
    const QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

QString scalarText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return {};
}

} // namespace supabase::detail
