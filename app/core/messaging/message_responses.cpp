/*
 * Reads a function's JSON reply into typed responses, lenient about missing values but strict
 * about types. Both fromMap functions read through flag and text, so a single wrongly typed key
 * makes UnreadableReply reject the entire reply.
 */
#include "core/messaging/message_responses.h"

namespace korvan {

namespace {

// The message is stored as UTF-8, which the services read back with fromStdString; expected is
// read as Latin-1, so keep its texts within that set.
[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    throw UnreadableReply(
        QStringLiteral("il campo \"%1\" della risposta non è %2").arg(key, QLatin1String(expected)).toStdString());
}

bool flag(const QJsonObject &reply, const QString &key)
{
    const QJsonValue value = reply.value(key);
    if (value.isUndefined() || value.isNull())
        return false;
    // toBool would quietly turn a wrong type into false; here 1 or "true" throws instead.
    if (!value.isBool())
        wrongType(key, "un booleano");
    return value.toBool();
}

std::optional<QString> text(const QJsonObject &reply, const QString &key)
{
    const QJsonValue value = reply.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Without this check a messageId sent as the number 42 would come back as an empty text.
    if (!value.isString())
        wrongType(key, "un testo");
    return value.toString();
}

} // namespace

EmailResponse EmailResponse::fromMap(const QJsonObject &reply)
{
    return {.success = flag(reply, QStringLiteral("success")),
            .to = text(reply, QStringLiteral("to")),
            .messageId = text(reply, QStringLiteral("messageId")),
            .error = text(reply, QStringLiteral("error"))};
}

EmailResponse EmailResponse::failedWith(std::optional<QString> newTo, std::optional<QString> newError) const
{
    EmailResponse copy = *this;
    copy.success = false;
    // An absent argument means keep the old value, so this cannot be used to clear a field.
    if (newTo)
        copy.to = std::move(newTo);
    if (newError)
        copy.error = std::move(newError);
    return copy;
}

WhatsAppResponse WhatsAppResponse::fromMap(const QJsonObject &reply)
{
    return {.success = flag(reply, QStringLiteral("success")),
            .exists = flag(reply, QStringLiteral("exists")),
            .phone = text(reply, QStringLiteral("phone")),
            .chatId = text(reply, QStringLiteral("chatId")),
            .session = text(reply, QStringLiteral("session")),
            .messageId = text(reply, QStringLiteral("messageId")),
            .error = text(reply, QStringLiteral("error"))};
}

WhatsAppResponse WhatsAppResponse::failedWith(std::optional<QString> newError) const
{
    WhatsAppResponse copy = *this;
    copy.success = false;
    if (newError)
        copy.error = std::move(newError);
    return copy;
}

} // namespace korvan
