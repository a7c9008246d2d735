#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace korvan {

// A reply of a messaging function whose values have the wrong types; the services turn it into their
// "cannot reach the service" answer.
class UnreadableReply final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What `send-email` said about one e-mail; on failure `error` is the sentence the caller shows.
struct EmailResponse
{
    bool success = false;
    std::optional<QString> to;
    std::optional<QString> messageId;
    std::optional<QString> error;

    // Every key read with its own type, an absent or null one giving the default; throws UnreadableReply.
    [[nodiscard]] static EmailResponse fromMap(const QJsonObject &reply);
    // The failure copy: success becomes false, every other field kept unless given.
    [[nodiscard]] EmailResponse failedWith(std::optional<QString> newTo, std::optional<QString> newError) const;
    bool operator==(const EmailResponse &) const = default;
};

// What `send-whatsapp` said; `exists` false with `success` false means the number has no WhatsApp.
struct WhatsAppResponse
{
    bool success = false;
    bool exists = false;
    std::optional<QString> phone;
    std::optional<QString> chatId;
    std::optional<QString> session;
    std::optional<QString> messageId;
    std::optional<QString> error;

    [[nodiscard]] static WhatsAppResponse fromMap(const QJsonObject &reply);
    [[nodiscard]] WhatsAppResponse failedWith(std::optional<QString> newError) const;
    bool operator==(const WhatsAppResponse &) const = default;
};

} // namespace korvan
