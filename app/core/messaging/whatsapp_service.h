#pragma once

#include "core/messaging/message_responses.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace supabase {
class Client;
}

namespace korvan {

// Sends a WhatsApp message to a customer through the backend's `send-whatsapp` function; checks the
// input, calls the function and always answers, never throws.
class WhatsAppService final
{
public:
    explicit WhatsAppService(std::shared_ptr<supabase::Client> client);

    [[nodiscard]] QCoro::Task<WhatsAppResponse> sendMessage(QString phone, QString message) const;

private:
    std::shared_ptr<supabase::Client> m_client;
};

} // namespace korvan
