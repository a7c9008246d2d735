/*
 * Carries the password page from an opened link to a stored password. restoreSession() has to
 * succeed first, either with the link's refresh token or with a session the client already has,
 * and sets sessionReady; setPassword() refuses to run without it. Each step copies the current
 * state, changes the fields it owns and emits the copy.
 */
#include "features/auth/blocs/set_password_cubit.h"

#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "features/auth/blocs/auth_cubit.h"

#include <supabase/client.h>

#include <QUrlQuery>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUnexpectedFailure = u"Si è verificato un errore imprevisto. Riprova."_s;

} // namespace

SetPasswordCubit::SetPasswordCubit(std::shared_ptr<supabase::Client> client, TakeLinkFragment takeFragment,
                                   QObject *parent)
    : Cubit<SetPasswordState>(SetPasswordState{}, parent),
      m_client(std::move(client)),
      m_takeFragment(std::move(takeFragment))
{
}

QCoro::Task<> SetPasswordCubit::restoreSession()
{
    try {
        const std::optional<QString> fragment = m_takeFragment ? m_takeFragment() : std::nullopt;
        if (fragment && fragment->contains(u"access_token="_s)) {
            // Given "access_token=A&refresh_token=B", only B is passed on to setSession(). A
            // fragment without a refresh token falls through to the session check below.
            const QString refreshToken = QUrlQuery(*fragment).queryItemValue(u"refresh_token"_s, QUrl::FullyDecoded);
            if (!refreshToken.isEmpty()) {
                (void)co_await m_client->auth().setSession(refreshToken);
                markReady(true);
                co_return;
            }
        }
        if (m_client->auth().currentSession())
            markReady(false);
        else
            markUnusable();
    } catch (const std::exception &error) {
        // The tokens themselves never reach the log, only what went wrong.
        logLine(u"Errore ripristino manuale sessione: "_s + errorText(error));
        // A failure here does not take back a session that was already marked ready.
        if (!state().sessionReady)
            markUnusable();
    }
}

void SetPasswordCubit::markUnusable()
{
    SetPasswordState next = state();
    next.linkUnusable = true;
    emitState(next);
}

// A session restored from the link clears an earlier error, whereas finding an existing session
// leaves the error as it is.
void SetPasswordCubit::markReady(bool clearError)
{
    SetPasswordState next = state();
    next.sessionReady = true;
    next.linkUnusable = false;
    if (clearError)
        next.error.reset();
    emitState(next);
}

QCoro::Task<> SetPasswordCubit::setPassword(QString password)
{
    SetPasswordState next = state();
    if (!next.sessionReady) {
        next.error = u"Sincronizzazione di sicurezza fallita. Il link potrebbe essere scaduto."_s;
        emitState(next);
        co_return;
    }
    next.busy = true;
    next.error.reset();
    emitState(next);
    std::optional<QString> failure;
    try {
        supabase::UserAttributes attributes;
        attributes.password = password;
        (void)co_await m_client->auth().updateUser(attributes);
    } catch (const supabase::AuthException &refusal) {
        // A connection failure gets the general sentence; only a real refusal is explained by its
        // code.
        failure = connectionFailureText(refusal) ? kUnexpectedFailure : authRefusalText(refusal);
    } catch (const std::exception &error) {
        logLine(u"Errore impostazione password: "_s + errorText(error));
        failure = kUnexpectedFailure;
    }
    // Read again because the state may have changed during the request, and the copy made before
    // it would overwrite those changes.
    next = state();
    next.busy = false;
    next.error = failure;
    // A count instead of a flag, so a second success still changes the state: 0 to 1, then 1 to 2.
    if (!failure)
        ++next.passwordsSet;
    emitState(next);
}

} // namespace korvan
