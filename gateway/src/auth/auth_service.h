#pragma once

#include "auth/auth_errors.h"
#include "auth/auth_links.h"
#include "auth/auth_settings.h"
#include "auth/auth_store.h"
#include "common/caller.h"
#include "gateway_context.h"
#include "http/http_server.h"

#include <QCoroTask>
#include <QTimer>

#include <memory>
#include <optional>

namespace korvan::gateway::auth {

// The GoTrue-compatible service under /auth/v1: sessions, users, links and the admin calls.
class AuthService final
{
public:
    AuthService(GatewayContext &context, AuthSettings settings);

    QCoro::Task<HttpResponse> handle(HttpRequest request);
    // Drops send counters and links that can no longer matter; runs at start and every hour.
    QCoro::Task<> sweep();

    [[nodiscard]] const AuthSettings &settings() const { return m_settings; }
    [[nodiscard]] const RedirectPolicy &redirects() const { return m_redirects; }

private:
    // One request after the edge checks: the path below /auth/v1, the verified caller (if the token was
    // good) and the parsed JSON body.
    struct Call
    {
        HttpRequest request;
        QString path;
        std::optional<Caller> caller;
        std::optional<CallerError> callerError;
        QJsonObject body;
    };
    // The signed-in user behind a user token.
    struct SignedIn
    {
        UserRecord user;
        QString sessionId;
    };

    // Everything after the preflight: the key check, the body, the endpoint, the refusal in its format.
    QCoro::Task<HttpResponse> answer(HttpRequest request);
    QCoro::Task<HttpResponse> dispatch(Call call);
    QCoro::Task<SignedIn> requireUser(AuthStore &store, const Call &call);
    void requireAdmin(const Call &call) const;
    // The allowed target the call names (query, else body), else the site URL; a target longer than any landing
    // page's address is refused.
    [[nodiscard]] QString redirectFor(const Call &call) const;
    // Starts a session for the user and turns it into the tokens the client keeps.
    QCoro::Task<IssuedSession> signIn(AuthStore &store, UserRecord user, QString amrMethod);
    [[nodiscard]] IssuedSession tokensFor(const SessionFacts &facts, const QString &refreshToken) const;

    QCoro::Task<HttpResponse> token(Call call);
    QCoro::Task<HttpResponse> passwordGrant(Call call);
    QCoro::Task<HttpResponse> refreshGrant(Call call);
    QCoro::Task<HttpResponse> signup(Call call);
    QCoro::Task<HttpResponse> logout(Call call);
    QCoro::Task<HttpResponse> getUser(Call call);
    QCoro::Task<HttpResponse> updateUser(Call call);
    QCoro::Task<HttpResponse> recover(Call call);
    QCoro::Task<HttpResponse> invite(Call call);
    QCoro::Task<HttpResponse> verifyLinkGet(Call call);
    QCoro::Task<HttpResponse> verifyPost(Call call);
    QCoro::Task<HttpResponse> adminCreateUser(Call call);
    QCoro::Task<HttpResponse> adminListUsers(Call call);
    QCoro::Task<HttpResponse> adminGetUser(Call call, QString id);
    QCoro::Task<HttpResponse> adminUpdateUser(Call call, QString id);
    QCoro::Task<HttpResponse> adminDeleteUser(Call call, QString id);
    QCoro::Task<HttpResponse> generateLink(Call call);
    [[nodiscard]] HttpResponse publicSettings() const;

    // Consumes a link (by its token, or by address and code) and signs its user in.
    QCoro::Task<IssuedSession> redeemLink(QString verifyType, QString token, QString email, QString otp);

    GatewayContext *m_context;
    AuthSettings m_settings;
    RedirectPolicy m_redirects;
    std::unique_ptr<QTimer> m_sweepTimer;
};

void installAuth(HttpServer &server, GatewayContext &context);

} // namespace korvan::gateway::auth
