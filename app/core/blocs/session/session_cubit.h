#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/session/session_loads.h"
#include "core/blocs/session/session_state.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace supabase {
class Client;
}

namespace korvan {

class SessionLoadOutcome;
class PreferencesStore;

// Holds the signed-in session, loads it whenever a user signs in, and lets the rest of the
// application change the current store, the company record and the single-user mode.
class SessionCubit final : public Cubit<SessionState>
{
    Q_OBJECT
public:
    static constexpr auto kDefaultLoadTimeout = std::chrono::seconds(10);
    static inline const QString kLastSelectedStoreKey = QStringLiteral("last_selected_store_id");
    static inline const QString kSingleUserModeKey = QStringLiteral("isSingleUserMode");

    // Starts loading at once and follows the authentication service from then on.
    SessionCubit(std::shared_ptr<supabase::Client> client, SessionLoads loads,
                 std::shared_ptr<PreferencesStore> preferences,
                 std::chrono::milliseconds loadTimeout = kDefaultLoadTimeout, QObject *parent = nullptr);

    QCoro::Task<> initializeSession();
    // Makes the store the session's current one and remembers it for the next start; false when it could not
    // be remembered (the preferences cannot be written), the session having changed all the same.
    bool changeStore(const StoreModel &store);
    void updateCurrentStoreLocally(const StoreModel &store);
    void updateCurrentCompany(const CompanyModel &company);
    void setIsSingleUserMode(bool value);
    void setIsMobileDevice(bool value);
    // Signs out; through the guard when one is set, and then the task ends once the guard has the sign-out.
    QCoro::Task<> signOut();

    // What signing out passes first: handed the sign-out itself, it runs it once the program may sign out (the
    // program's close guard, core/root/program_closer.h, waits for the saves on their way, which would go on without
    // the session and fail halfway), or drops it when the user chose to stay.
    using SignOutGuard = std::function<void(std::function<void()> signOut)>;
    void guardSignOut(SignOutGuard guard) { m_signOutGuard = std::move(guard); }

private:
    QCoro::Task<> runLoad(supabase::User user, quint64 generation, std::shared_ptr<SessionLoadOutcome> outcome);
    QCoro::Task<> load(supabase::User user, quint64 generation);
    // False when the backend refuses the session this program kept (a key it did not sign, a refresh
    // token it does not know or revoked, a user it no longer has); a request without an answer throws. Asked
    // when the staff read failed or found nobody.
    QCoro::Task<bool> sessionAccepted();
    // Forgets a refused session here and shows sign-in.
    QCoro::Task<> signOutRefused();
    // Whether a load may still touch the state: no later load or sign-out superseded it.
    [[nodiscard]] bool isCurrent(quint64 generation) const;
    void endSession();
    void fail(const std::exception_ptr &error);

    std::shared_ptr<supabase::Client> m_client;
    SessionLoads m_loads;
    std::shared_ptr<PreferencesStore> m_preferences;
    std::chrono::milliseconds m_loadTimeout;
    quint64 m_loadGeneration = 0;
    // The access token of this run's last sign-in: the backend issued it, so the load need not ask about it.
    QString m_issuedToken;
    SignOutGuard m_signOutGuard;
};

} // namespace korvan
