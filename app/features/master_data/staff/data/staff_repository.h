#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace supabase { class Client; }

namespace korvan {

// The backend access of the staff register. So far it sends password-reset links.
class StaffRepository final
{
public:
    explicit StaffRepository(std::shared_ptr<supabase::Client> client);

    // Sends the trimmed address to the backend function reset_password; fails unless it answers 200,
    // with a text that begins "Errore nell'invio del link: ".
    [[nodiscard]] QCoro::Task<> resetPassword(QString email);

private:
    std::shared_ptr<supabase::Client> m_client;
};

} // namespace korvan
