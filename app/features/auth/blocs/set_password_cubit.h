#pragma once

#include "core/blocs/cubit.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace supabase {
class Client;
}

namespace korvan {

struct SetPasswordState
{
    bool busy = false;
    bool sessionReady = false;
    std::optional<QString> error;
    // The link could not be turned into a session and there is none: the page is a dead end but for
    // its way back to sign-in.
    bool linkUnusable = false;
    // How many times the password was set; the screen leaves when it grows.
    int passwordsSet = 0;
    bool operator==(const SetPasswordState &) const = default;
};

// The state holder of the set-password screen: restores the signed-in session from the link's
// tokens and sets the new password.
class SetPasswordCubit final : public Cubit<SetPasswordState>
{
    Q_OBJECT
public:
    // Hands over the link's fragment once (none when no link is waiting).
    using TakeLinkFragment = std::function<std::optional<QString>()>;

    SetPasswordCubit(std::shared_ptr<supabase::Client> client, TakeLinkFragment takeFragment,
                     QObject *parent = nullptr);

    QCoro::Task<> restoreSession();
    // The password as it is sent: the screen validated this same text.
    QCoro::Task<> setPassword(QString password);

private:
    void markReady(bool clearError);
    void markUnusable();

    std::shared_ptr<supabase::Client> m_client;
    TakeLinkFragment m_takeFragment;
};

} // namespace korvan
