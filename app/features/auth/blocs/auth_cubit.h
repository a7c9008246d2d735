#pragma once

#include "core/blocs/cubit.h"
#include "features/auth/blocs/auth_state.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace supabase {
class Client;
class AuthException;
} // namespace supabase

namespace korvan {

class StaffRepository;

// The Italian sentence for a refusal of the authentication service, chosen by its error code; a
// refusal we do not know keeps the service's own words.
[[nodiscard]] QString authRefusalText(const supabase::AuthException &refusal);

// The state holder of the sign-in screen: signs in, creates accounts and asks for reset links.
class AuthCubit final : public Cubit<AuthState>
{
    Q_OBJECT
public:
    // Started after a sign-up that came back signed in (a sign-in relies on the session's own event).
    using StartSession = std::function<void()>;

    AuthCubit(std::shared_ptr<supabase::Client> client, std::shared_ptr<StaffRepository> staffRepository,
              StartSession startSession, QObject *parent = nullptr);

    // True when the backend accepted the request.
    QCoro::Task<bool> submitAuth(QString email, QString password);
    void toggleMode();
    QCoro::Task<> requestPasswordReset(QString email);

private:
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<StaffRepository> m_staffRepository;
    StartSession m_startSession;
};

} // namespace korvan
