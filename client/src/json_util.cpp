/*
 * Turns JSON text into Qt values and back where the top level may be a bare scalar. Both
 * directions go through a one-element array; the parse that keeps numbers as text first rewrites
 * its input with quotes round each number, then uses the plain parse.
 */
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
    // Exactly one element is required: empty text gives [] and "1,2" gives two, and both are
    // refused although the wrapped text parses.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

std::optional<QJsonValue> parseJsonNumbersAsText(const QByteArray &text)
{
    const auto inNumber = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    QByteArray quoted;
    quoted.reserve(text.size() + text.size() / 4);
    bool inString = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            quoted += c;
            // An escape is copied as a pair, so the quote in \" does not end the string.
            if (c == '\\' && at + 1 < text.size())
                quoted += text[++at];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            qsizetype end = at + 1;
            while (end < text.size() && inNumber(text[end]))
                ++end;
            quoted += '"' + text.sliced(at, end - at) + '"';
            at = end - 1;
            continue;
        }
        inString = c == '"';
        quoted += c;
    }
    return parseJson(quoted);
}

QByteArray toJsonBytes(const QJsonValue &value)
{
    QJsonArray wrapper{value};
    const QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    // Compact output has no blanks round the brackets, so one byte off each end leaves the value's
    // own text.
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
