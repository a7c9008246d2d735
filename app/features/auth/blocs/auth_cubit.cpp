/*
 * Drives the sign-in screen by sending credentials or a reset request to the backend and emitting
 * the outcome as a state. The mode held in the state decides whether a submission signs in or
 * signs up. Failures become Italian text before they are emitted, and after each wait a guard
 * tells whether the cubit still exists.
 */
#include "features/auth/blocs/auth_cubit.h"

#include "core/data/app_exception.h"
#include "features/master_data/staff/data/staff_repository.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUnexpected = u"Errore imprevisto: "_s;

} // namespace

// The error code is tested first and the message wording only within the validation codes, where
// one code covers several mistakes. A validation message that names neither the email nor the
// password falls through to the end and is returned unchanged.
QString authRefusalText(const supabase::AuthException &refusal)
{
    const QString &code = refusal.code();
    const QString &message = refusal.message();
    if (code == u"invalid_credentials"_s)
        return u"Email o password non corretti."_s;
    if (code == u"weak_password"_s)
        return u"La password deve avere almeno 6 caratteri."_s;
    if (code == u"user_already_exists"_s || code == u"email_exists"_s)
        return u"Esiste già un account con questa email."_s;
    if (code == u"email_not_confirmed"_s)
        return u"Email non ancora confermata: controlla la tua casella di posta."_s;
    // over_request_rate_limit (sign-in, sign-up), over_email_send_rate_limit (mail) and any other 429.
    if ((code.startsWith(u"over_"_s) && code.endsWith(u"rate_limit"_s)) || refusal.status() == 429)
        return u"Troppi tentativi: riprova tra qualche minuto."_s;
    if (code == u"validation_failed"_s || code == u"email_address_invalid"_s) {
        // The narrower test comes first: a message with both "missing" and "email" would otherwise
        // be reported as an invalid address.
        if (message.contains(u"email"_s, Qt::CaseInsensitive) && message.contains(u"missing"_s, Qt::CaseInsensitive))
            return u"Inserisci l'indirizzo email."_s;
        if (message.contains(u"email"_s, Qt::CaseInsensitive))
            return u"Indirizzo email non valido."_s;
        // The server counts bytes: an accented letter or a symbol takes more than one.
        if (message.contains(u"password"_s, Qt::CaseInsensitive) && message.contains(u"longer"_s, Qt::CaseInsensitive))
            return u"La password è troppo lunga: al massimo 72 caratteri (le lettere accentate e i simboli contano "
                   u"di più)."_s;
        if (message.contains(u"password"_s, Qt::CaseInsensitive))
            return u"Inserisci una password."_s;
    }
    return message;
}

AuthCubit::AuthCubit(std::shared_ptr<supabase::Client> client, std::shared_ptr<StaffRepository> staffRepository,
                     StartSession startSession, QObject *parent)
    : Cubit<AuthState>(AuthState{}, parent),
      m_client(std::move(client)),
      m_staffRepository(std::move(staffRepository)),
      m_startSession(std::move(startSession))
{
}

QCoro::Task<bool> AuthCubit::submitAuth(QString email, QString password)
{
    const HolderGuard alive = guard();
    // copyWith drops the messages of the previous attempt but keeps isLoginMode, which is read
    // just below to choose the request.
    emitState(state().copyWith({.status = AuthStatus::loading}));
    std::optional<supabase::AuthResponse> signedUp;
    std::optional<QString> failure;
    try {
        if (state().isLoginMode)
            (void)co_await m_client->auth().signInWithPassword(email, password);
        else
            signedUp = co_await m_client->auth().signUp(email, password);
    } catch (const supabase::AuthException &refusal) {
        // A service that failed in itself refused nothing: that is one of the unexpected failures.
        const std::optional<QString> fault = connectionFailureText(refusal);
        // A connection fault gets the prefix of unexpected errors, "Errore imprevisto: " and then
        // its text, while a true refusal stands as a sentence of its own.
        failure = fault ? kUnexpected + *fault : authRefusalText(refusal);
    } catch (const std::exception &error) {
        failure = kUnexpected + errorText(error);
    }
    // Without the cubit no state may be emitted, but the caller still learns whether the backend
    // accepted.
    if (!alive)
        co_return !failure;
    if (failure) {
        emitState(state().copyWith({.status = AuthStatus::failure, .errorMessage = failure}));
        co_return false;
    }
    // An account created without a session still awaits confirmation by email, so the user is told
    // to check the mailbox and no session is started. A plain sign-in leaves signedUp empty and
    // skips both branches.
    if (signedUp && !signedUp->session) {
        emitState(state().copyWith({.status = AuthStatus::initial,
                                    .infoMessage = AppMessage(QString::fromLatin1(kCheckEmailToConfirmAccountKey))}));
    } else if (signedUp) {
        emitState(state().copyWith({.status = AuthStatus::initial}));
        if (m_startSession)
            m_startSession();
    }
    // Back to the defaults after any success, which also returns a sign-up form to login mode. The
    // info message exists only in the state emitted before this one, so a listener has to take it
    // from there.
    emitState(AuthState{});
    co_return true;
}

void AuthCubit::toggleMode()
{
    emitState(state().copyWith({.isLoginMode = !state().isLoginMode}));
}

QCoro::Task<> AuthCubit::requestPasswordReset(QString email)
{
    // Refused before any request is sent; only an entirely empty text counts, so blanks pass on to
    // the repository.
    if (email.isEmpty()) {
        emitState(
            state().copyWith({.status = AuthStatus::failure, .errorMessage = u"Devi inserire l'indirizzo email"_s}));
        co_return;
    }
    const HolderGuard alive = guard();
    try {
        co_await m_staffRepository->resetPassword(email);
        if (!alive)
            co_return;
        emitState(
            state().copyWith({.status = AuthStatus::pwResetSent,
                              .infoMessage = AppMessage(QString::fromLatin1(kResetPasswordEmailSentToKey), email)}));
    } catch (const AppException &failure) {
        // The repository's own sentence, "Errore nell'invio del link: …", is the whole message.
        if (alive)
            emitState(state().copyWith({.status = AuthStatus::failure, .errorMessage = failure.message()}));
    } catch (const std::exception &error) {
        // The guard is tested in the handlers too, because a request can also fail after the cubit
        // has gone.
        if (alive)
            emitState(state().copyWith({.status = AuthStatus::failure, .errorMessage = errorText(error)}));
    }
}

} // namespace korvan
