#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

namespace korvan::gateway::functions {

// A WhatsApp sending service reached over HTTP, when the stack is given one: its address in stack.env
// (KORVAN_WHATSAPP_API_URL) and its bearer token in secrets.env (KORVAN_WHATSAPP_API_TOKEN). Without an
// address the messages stay in the outbox only. The token is sent in the Authorization header and nowhere
// else: never in an answer, a log line or the outbox.
struct WhatsAppApi
{
    QUrl url;
    QByteArray token;

    [[nodiscard]] bool enabled() const { return url.isValid() && !url.isEmpty(); }
    bool operator==(const WhatsAppApi &) const = default;
};

struct ApiDelivery
{
    enum class Kind { sent, notOnWhatsApp, failed };
    Kind kind = Kind::failed;
    QString messageId;
    QString error; // for the caller, never the service's own text
};

// POSTs {"chatId", "text", "linkPreview"}; 2xx is sent (the reply's "id" as message id), 404 or a reply
// {"exists": false} is a number without WhatsApp, anything else (no answer in 10 s included) a failure.
[[nodiscard]] QCoro::Task<ApiDelivery> sendThroughApi(WhatsAppApi api, QString chatId, QString text, bool linkPreview);

} // namespace korvan::gateway::functions
