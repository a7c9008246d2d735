#include "core/blocs/session/session_cubit.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_load_outcome.h"
#include "core/data/app_exception.h"
#include "core/data/preferences_store.h"
#include "core/logging/log.h"

#include <supabase/client.h>

#include <qcoro/qcorosignal.h>

#include <QDateTime>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUnexpectedMessage = u"Si è verificato un errore di connessione imprevisto."_s;

// A request that got no answer, or an answer the server failed to give, says so in the user's words
// (a time-out of a request inside the load counts like the load's own); anything else is an
// unexpected error.
QString failureMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        if (std::optional<QString> sentence = connectionFailureText(e))
            return *sentence;
        logLine(u"Errore Inizializzazione: "_s + errorText(e));
    } catch (...) {
    }
    return kUnexpectedMessage;
}

bool expired(const supabase::Session &session)
{
    return session.expiresAt <= QDateTime::currentSecsSinceEpoch();
}

} // namespace

SessionCubit::SessionCubit(std::shared_ptr<supabase::Client> client, SessionLoads loads,
                           std::shared_ptr<PreferencesStore> preferences, std::chrono::milliseconds loadTimeout,
                           QObject *parent)
    : Cubit<SessionState>(SessionState{}, parent),
      m_client(std::move(client)),
      m_loads(std::move(loads)),
      m_preferences(std::move(preferences)),
      m_loadTimeout(loadTimeout)
{
    launch(initializeSession());
    connect(&m_client->auth(), &supabase::AuthClient::authStateChanged, this,
            [this](supabase::AuthChangeEvent event, const std::optional<supabase::Session> &session) {
                if (event == supabase::AuthChangeEvent::signedIn) {
                    m_issuedToken = session ? session->accessToken : QString();
                    launch(initializeSession());
                } else if (event == supabase::AuthChangeEvent::signedOut)
                    endSession();
            });
}

QCoro::Task<> SessionCubit::initializeSession()
{
    const quint64 generation = ++m_loadGeneration;
    const std::optional<supabase::User> user = m_client->auth().currentUser();
    if (!user) {
        emitState(state().copyWith({.status = SessionStatus::unauthenticated}));
        co_return;
    }
    emitState(state().copyWith({.status = SessionStatus::initial}));

    auto outcome = std::make_shared<SessionLoadOutcome>();
    launch(runLoad(*user, generation, outcome));
    if (!outcome->finished) {
        const auto settled = co_await qCoro(outcome.get(), &SessionLoadOutcome::settled, m_loadTimeout);
        if (!isCurrent(generation))
            co_return;
        if (!settled) {
            // The load goes on: when it completes late, its states replace this error.
            outcome->abandoned = true;
            logLine(u"Timeout Inizializzazione: "_s + kServerTimeoutText);
            emitState(state().copyWith({.status = SessionStatus::error, .errorMessage = kServerTimeoutText}));
            co_return;
        }
    }
    if (outcome->error)
        fail(outcome->error);
}

QCoro::Task<> SessionCubit::runLoad(supabase::User user, quint64 generation,
                                    std::shared_ptr<SessionLoadOutcome> outcome)
{
    std::exception_ptr failure;
    try {
        co_await load(std::move(user), generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (outcome->abandoned) {
        if (failure)
            logLine(u"Errore Inizializzazione: "_s + errorText(failure));
        co_return;
    }
    outcome->finish(failure);
}

void SessionCubit::fail(const std::exception_ptr &error)
{
    emitState(state().copyWith({.status = SessionStatus::error, .errorMessage = failureMessage(error)}));
}

QCoro::Task<bool> SessionCubit::sessionAccepted()
{
    // An expired token is the client's to renew: its refresh either succeeds or, refused, signs out. A token the
    // backend has just issued at sign-in needs no asking.
    const std::optional<supabase::Session> current = m_client->auth().currentSession();
    if (current && (expired(*current) || current->accessToken == m_issuedToken))
        co_return true;
    try {
        (void)co_await m_client->auth().getUser();
        co_return true;
    } catch (const supabase::AuthException &refusal) {
        // Reported, and logged, by the load's failure like any other request without an answer.
        if (isConnectionFailure(refusal))
            throw;
        logLine(u"Sessione salvata non più valida (%1): serve un nuovo accesso"_s.arg(refusal.code()));
    }
    co_return false;
}

QCoro::Task<> SessionCubit::signOutRefused()
{
    // Only this program's copy is dropped; the backend already refused it, and a failure to tell it
    // so again changes nothing here.
    try {
        co_await m_client->auth().signOut();
    } catch (const std::exception &error) {
        logLine(u"Uscita locale: "_s + errorText(error));
    }
    if (m_client->auth().currentSession())
        co_return;
    endSession();
}

bool SessionCubit::isCurrent(quint64 generation) const
{
    return generation == m_loadGeneration;
}

void SessionCubit::endSession()
{
    ++m_loadGeneration; // a load still under way belongs to the session that just ended
    emitState(SessionState::signedOut());
}

QCoro::Task<> SessionCubit::load(supabase::User user, quint64 generation)
{
    std::optional<StaffMemberModel> staff;
    std::exception_ptr staffFailure;
    try {
        staff = co_await m_loads.staff.byUser(user.id);
    } catch (...) {
        staffFailure = std::current_exception();
    }
    if (!isCurrent(generation))
        co_return;
    // The tables refuse a token they cannot verify with an error like any other, which would keep the error
    // screen up for good, and show a user who no longer exists no staff row, which would send them to found a
    // company. Only then is the saved session worth a question to the authentication service: a staff member's
    // load stays at its three reads.
    if (staffFailure || !staff) {
        const bool accepted = co_await sessionAccepted();
        if (!isCurrent(generation))
            co_return;
        if (!accepted) {
            co_await signOutRefused();
            co_return;
        }
        if (staffFailure)
            std::rethrow_exception(staffFailure);
    }

    std::optional<CompanyModel> company;
    if (staff) {
        if (!staff->hasJoined) {
            co_await m_loads.staff.markJoined(staff->id.value_or(QString()));
            if (!isCurrent(generation))
                co_return;
            staff = copyWith(*staff, &StaffMemberModel::hasJoined, true);
        }
        company = co_await m_loads.company.byId(staff->companyId);
    } else {
        company = co_await m_loads.company.byOwner(user.id);
    }
    if (!isCurrent(generation))
        co_return;

    if (!company) {
        emitState(state().copyWith(
            {.status = SessionStatus::onboardingRequired, .user = user, .onboardingStep = OnboardingStep::company}));
        co_return;
    }
    emitState(state().copyWith({.company = company}));

    const std::vector<StoreModel> stores = co_await m_loads.stores.byCompany(company->id.value_or(QString()));
    if (!isCurrent(generation))
        co_return;
    if (stores.empty()) {
        emitState(state().copyWith({.status = SessionStatus::onboardingRequired,
                                    .user = user,
                                    .company = company,
                                    .onboardingStep = OnboardingStep::store}));
        co_return;
    }
    emitState(state().copyWith({.currentStore = stores.front()}));

    if (!staff) {
        // The first store stays current: onboarding links the new staff member to it.
        emitState(state().copyWith({.status = SessionStatus::onboardingRequired,
                                    .user = user,
                                    .company = company,
                                    .onboardingStep = OnboardingStep::staff}));
        co_return;
    }

    const std::optional<QString> remembered = m_preferences->getString(kLastSelectedStoreKey);
    const auto match = std::find_if(stores.begin(), stores.end(), [&remembered](const StoreModel &store) {
        return remembered && store.id == remembered;
    });
    const StoreModel chosen = match != stores.end() ? *match : stores.front();
    if (chosen.id && remembered != chosen.id)
        m_preferences->setString(kLastSelectedStoreKey, *chosen.id);

    setIsSingleUserMode(m_preferences->getBool(kSingleUserModeKey).value_or(false));
    emitState(state().copyWith({.status = SessionStatus::authenticated,
                                .user = user,
                                .company = company,
                                .currentStore = chosen,
                                .currentStaffMember = staff,
                                .onboardingStep = OnboardingStep::none}));
}

bool SessionCubit::changeStore(const StoreModel &store)
{
    if (!store.id)
        return true;
    bool remembered = true;
    try {
        m_preferences->setString(kLastSelectedStoreKey, *store.id);
    } catch (const PreferencesWriteError &error) {
        logLine(QStringLiteral("Negozio scelto non ricordato: ") + QString::fromUtf8(error.what()));
        remembered = false;
    }
    emitState(state().copyWith({.currentStore = store}));
    return remembered;
}

void SessionCubit::updateCurrentStoreLocally(const StoreModel &store)
{
    if (state().currentStore && state().currentStore->id == store.id)
        emitState(state().copyWith({.currentStore = store}));
}

void SessionCubit::updateCurrentCompany(const CompanyModel &company)
{
    emitState(state().copyWith({.company = company}));
}

void SessionCubit::setIsSingleUserMode(bool value)
{
    emitState(state().copyWith({.isSingleUserMode = value}));
}

void SessionCubit::setIsMobileDevice(bool value)
{
    emitState(state().copyWith({.isMobileDevice = value}));
}

QCoro::Task<> SessionCubit::signOut()
{
    if (m_signOutGuard)
        m_signOutGuard([client = m_client] { launch(client->auth().signOut()); });
    else
        co_await m_client->auth().signOut();
}

} // namespace korvan
