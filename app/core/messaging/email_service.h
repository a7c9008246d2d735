#pragma once

#include "core/messaging/message_responses.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace supabase {
class Client;
}

namespace korvan {

// Sends an e-mail to a customer through the backend's `send-email` function. The program holds no mail
// credentials; it checks the input, calls the function and always answers, never throws.
class EmailService final
{
public:
    explicit EmailService(std::shared_ptr<supabase::Client> client);

    [[nodiscard]] QCoro::Task<EmailResponse> sendEmail(QString to, QString subject, QString text,
                                                       std::optional<QString> html = std::nullopt) const;

    // Whether a trimmed address has the one shape the service accepts.
    [[nodiscard]] static bool isValidAddress(const QString &address);

private:
    std::shared_ptr<supabase::Client> m_client;
};

} // namespace korvan
