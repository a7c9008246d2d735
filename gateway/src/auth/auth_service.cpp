/*
 * Answers the requests under the auth prefix. handle deals with preflights and the CORS headers,
 * answer resolves the caller, checks the body and fills a Call, and dispatch passes that Call to
 * the endpoint for its method and path. Endpoints refuse by throwing, and answer turns what they
 * throw into a response. Those that use the database open a store of their own, and their changes
 * last only once committed, so tokens go out after the commit. Settings and redirect policy are
 * set up once and shared by the requests.
 */
#include "auth/auth_service.h"

#include "auth/auth_mail.h"
#include "auth/auth_rate_limits.h"
#include "auth/edge_cors.h"
#include "common/log_text.h"
#include "common/whole_text.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <cstdio>
#include <memory>

namespace korvan::gateway::auth {

using enum ErrorKind;

namespace {

// What a call is awaited with is a named local first: GCC 12 mishandles temporaries inside co_await expressions.

constexpr QStringView kPrefix = u"/auth/v1";

HttpResponse jsonResponse(int status, const QJsonObject &object)
{
    return HttpResponse::json(status, QJsonDocument(object));
}

// No body counts as an empty object, so endpoints need not tell the two apart. Broken JSON and
// JSON that is not an object, such as "[1]", give nullopt, which answer reports as badJson.
std::optional<QJsonObject> parseBody(const HttpRequest &request)
{
    if (request.body.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool isUuid(const QString &text)
{
    return wholeUuid(text).has_value();
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

// The redirect policy reads m_settings, as the parameter has been moved from. Members are built in
// the order of their declaration, so m_settings must stay declared before m_redirects.
AuthService::AuthService(GatewayContext &context, AuthSettings settings)
    : m_context(&context),
      m_settings(std::move(settings)),
      m_redirects(m_settings.siteUrl, m_settings.redirectUrls),
      m_sweepTimer(std::make_unique<QTimer>())
{
    m_sweepTimer->setInterval(std::chrono::hours(1));
    // The timer is also the context of the connection: once it is destroyed, the lambda and the
    // pointer it captured are no longer called.
    QObject::connect(m_sweepTimer.get(), &QTimer::timeout, m_sweepTimer.get(), [this] { sweep(); });
    m_sweepTimer->start();
    // The first sweep waits for the event loop instead of running inside the constructor; without
    // it the first would come an hour after the start.
    QTimer::singleShot(0, m_sweepTimer.get(), [this] { sweep(); });
}

// The timer callbacks drop the task, so nobody would receive an exception. A failure is logged
// here, and the next hourly tick tries again.
QCoro::Task<> AuthService::sweep()
{
    try {
        AuthStore store = co_await AuthStore::open(*m_context->pool);
        co_await store.sweepStale();
        co_await store.commit();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "auth: sweep failed: %s\n", logText(error.what()).constData());
    }
}

QCoro::Task<HttpResponse> AuthService::handle(HttpRequest request)
{
    // Browsers ask before they send the key, so the preflight cannot wait for it.
    if (request.method == "OPTIONS")
        co_return corsPreflight();
    HttpResponse response = co_await answer(std::move(request));
    // Refusals come back from answer as responses and get the header too. Without it, a browser
    // would hide the error body from the page's script.
    co_return allowAnyOrigin(std::move(response));
}

QCoro::Task<HttpResponse> AuthService::answer(HttpRequest request)
{
    // Read while the request is still whole: it is moved into the call below, and the rendering at
    // the end needs the version.
    const QByteArray version = apiVersionOf(request);
    Call call;
    // "/auth/v1/user" becomes "/user", the form in which the routes are written.
    call.path = request.path.mid(kPrefix.size());
    if (call.path.isEmpty())
        call.path = QStringLiteral("/");
    // Links are opened from mail in a browser, which sends no key.
    const bool keyless = call.path == u"/verify";
    auto resolved = resolveCaller(request, m_context->config, !keyless);
    if (const auto *error = std::get_if<CallerError>(&resolved)) {
        if (error->failure == CallerFailure::MissingApiKey || error->failure == CallerFailure::InvalidApiKey)
            co_return apiKeyRefusal(error->failure == CallerFailure::MissingApiKey);
        // A failure other than the key's is kept, not answered. An endpoint that needs no user,
        // such as /token, can then still serve a caller whose bearer token is unreadable, and
        // requireUser reports the failure where a user is needed.
        call.callerError = *error;
    } else {
        call.caller = std::get<Caller>(resolved);
    }
    const std::optional<QJsonObject> body = parseBody(request);
    call.request = std::move(request);

    AuthError failure;
    try {
        // A bad body is thrown inside the try, not answered at once, so that it is rendered in the
        // caller's format like the other refusals.
        if (!body)
            throw badJson();
        requireWholeText(*body, call.request.queryItems());
        call.body = *body;
        // Awaited here so that what an endpoint throws lands in the handlers below.
        co_return co_await dispatch(std::move(call));
    } catch (const AuthError &error) {
        failure = error;
    } catch (const DbFailure &db) {
        // The PostgreSQL code for a unique violation. Two requests can both look up an address and
        // find it free before either has written it; the later write then fails and is answered as
        // a taken address.
        if (db.error.sqlstate == "23505") {
            failure = emailExists();
        } else {
            // The database's own words go to the log, and the client gets the general message of
            // the catalogue.
            std::fprintf(stderr, "auth: database failure %s: %s\n", logText(db.error.sqlstate).constData(),
                         logText(db.error.message).constData());
            failure = authError(AuthUnexpected);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "auth: %s\n", logText(error.what()).constData());
        failure = authError(AuthUnexpected);
    }
    co_return renderAuthError(failure, version);
}

// Paths are compared whole, and a known path with another method ends in the same not-found
// refusal as an unknown path. Nothing here checks for admin rights, so that is left to the
// endpoints.
QCoro::Task<HttpResponse> AuthService::dispatch(Call call)
{
    using Endpoint = QCoro::Task<HttpResponse> (AuthService::*)(Call);
    struct Route
    {
        const char *method;
        QStringView path;
        Endpoint endpoint;
    };
    static const Route routes[] = {
        {"POST", u"/token", &AuthService::token},
        {"POST", u"/signup", &AuthService::signup},
        {"POST", u"/logout", &AuthService::logout},
        {"GET", u"/user", &AuthService::getUser},
        {"PUT", u"/user", &AuthService::updateUser},
        {"POST", u"/recover", &AuthService::recover},
        {"POST", u"/invite", &AuthService::invite},
        {"GET", u"/verify", &AuthService::verifyLinkGet},
        {"POST", u"/verify", &AuthService::verifyPost},
        {"POST", u"/admin/generate_link", &AuthService::generateLink},
        {"POST", u"/admin/users", &AuthService::adminCreateUser},
        {"GET", u"/admin/users", &AuthService::adminListUsers},
    };
    // Apart from the table because publicSettings returns a finished response, not a task, and
    // does not fit the Endpoint type.
    if (call.path == u"/settings" && call.request.method == "GET")
        co_return publicSettings();
    for (const Route &route : routes) {
        if (call.path == route.path && call.request.method == route.method)
            co_return co_await (this->*route.endpoint)(std::move(call));
    }
    using UserEndpoint = QCoro::Task<HttpResponse> (AuthService::*)(Call, QString);
    struct UserRoute
    {
        const char *method;
        UserEndpoint endpoint;
    };
    static const UserRoute userRoutes[] = {
        {"GET", &AuthService::adminGetUser},
        {"PUT", &AuthService::adminUpdateUser},
        {"DELETE", &AuthService::adminDeleteUser},
    };
    constexpr QStringView usersPrefix = u"/admin/users/";
    if (call.path.startsWith(usersPrefix)) {
        // Copied out before the call is moved into the endpoint. The text is passed on as it
        // stands, and "/admin/users/" gives an empty id.
        const QString id = call.path.mid(usersPrefix.size());
        for (const UserRoute &route : userRoutes) {
            if (call.request.method == route.method)
                co_return co_await (this->*route.endpoint)(std::move(call), id);
        }
    }
    throw authError(AuthNotFound);
}

// Finds the signed-in user behind a call, within the given store. The tests run from the token to
// the session, each relying on those before it, and the first that fails decides the refusal. The
// store is rolled back before the throw, so callers need no cleanup of their own.
QCoro::Task<AuthService::SignedIn> AuthService::requireUser(AuthStore &store, const Call &call)
{
    std::optional<AuthError> refusal;
    std::optional<UserRecord> user;
    // Both stay empty when the caller could not be resolved; the tests below then stop at the
    // bearer token or the stored failure, before the ids matter.
    const QString userId = call.caller ? call.caller->userId() : QString();
    const QString sessionId =
        call.caller ? call.caller->claims.value(QStringLiteral("session_id")).toString() : QString();
    if (bearerToken(call.request).isEmpty()) {
        refusal = authError(AuthNoAuthorization);
    } else if (call.callerError) {
        refusal = authError(AuthUnreadableJwt, catalogueMessage(AuthUnreadableJwt).arg(call.callerError->message));
    } else if (userId.isEmpty()) {
        refusal = authError(AuthMissingSubClaim);
    } else if (!isUuid(userId)) {
        refusal = authError(AuthSubClaimNotUuid);
    } else {
        user = co_await store.userById(userId);
        if (!user) {
            // A valid signature is not enough: the session named in the token must still exist for
            // this user, which is how a logout takes hold before the token expires. A token
            // without session_id skips this test, and SignedIn then carries an empty sessionId.
            refusal = authError(AuthTokenUserMissing);
        } else if (!sessionId.isEmpty()) {
            const bool live = isUuid(sessionId) && co_await store.sessionExists(sessionId, userId);
            if (!live) {
                refusal = authError(AuthTokenSessionMissing);
            }
        }
    }
    if (refusal) {
        co_await store.rollback();
        throw *refusal;
    }
    co_return SignedIn{*user, sessionId};
}

void AuthService::requireAdmin(const Call &call) const
{
    if (!call.caller || !call.caller->isServiceRole())
        throw notAdmin();
}

// The query wins over the body. A target that is not allowed is no error: choose puts the site URL
// in its place. Only the length is refused, from 4097 characters on.
QString AuthService::redirectFor(const Call &call) const
{
    QString requested = call.request.queryValue(u"redirect_to");
    if (requested.isEmpty())
        requested = call.body.value(QStringLiteral("redirect_to")).toString();
    if (requested.size() > kMaxRedirectCharacters)
        throw redirectTooLong(kMaxRedirectCharacters);
    return m_redirects.choose(requested);
}

// Works without a store, so refreshGrant can call it after its commit.
IssuedSession AuthService::tokensFor(const SessionFacts &facts, const QString &refreshToken) const
{
    return issueSession(facts, refreshToken, m_settings.publicUrl + QStringLiteral("/auth/v1"), m_settings.jwtSecret,
                        nowSeconds(), m_settings.accessTokenSeconds);
}

// Expects a user that exists in the store's transaction, and leaves the commit to the caller, who
// must make it before handing out the tokens.
QCoro::Task<IssuedSession> AuthService::signIn(AuthStore &store, UserRecord user, QString amrMethod)
{
    const std::optional<UserRecord> stamped = co_await store.stampSignIn(user.id);
    const QString refreshToken = randomToken();
    // The session starts from the stamped record, so the facts that go into the tokens already
    // show this sign-in.
    const SessionFacts facts = co_await store.startSession(*stamped, refreshToken, amrMethod);
    co_return tokensFor(facts, refreshToken);
}

QCoro::Task<HttpResponse> AuthService::token(Call call)
{
    const QString grant = call.request.queryValue(u"grant_type");
    if (grant == u"password")
        co_return co_await passwordGrant(std::move(call));
    if (grant == u"refresh_token")
        co_return co_await refreshGrant(std::move(call));
    throw authError(AuthUnsupportedGrant);
}

QCoro::Task<HttpResponse> AuthService::passwordGrant(Call call)
{
    const QString email = normalizeEmail(call.body.value(QStringLiteral("email")).toString());
    const QString password = call.body.value(QStringLiteral("password")).toString();
    // A phone alone passes this test with an empty email, and limitAttempt then counts the attempt
    // for the client only.
    if (email.isEmpty() && call.body.value(QStringLiteral("phone")).toString().isEmpty())
        throw authError(AuthMissingEmailOrPhone);
    // Counted before the store is opened, so an attempt over its budget costs no database work.
    // Successful sign-ins count as well.
    limitAttempt(*m_context->rateLimits, m_settings, Attempt::SignIn, email, call.request.remote);
    AuthStore store = co_await AuthStore::open(*m_context->pool);
    const std::optional<UserRecord> user = co_await store.userByCredentials(email, password);
    std::optional<AuthError> refusal;
    // Unconfirmed and banned are told only when the email and password found a user; a failed
    // lookup gets the same answer whatever its cause.
    if (!user)
        refusal = authError(AuthInvalidCredentials);
    else if (!user->confirmed)
        refusal = authError(AuthEmailNotConfirmed);
    else if (user->banned)
        refusal = authError(AuthUserBanned);
    if (refusal) {
        co_await store.rollback();
        throw *refusal;
    }
    const QString method = QStringLiteral("password");
    const IssuedSession session = co_await signIn(store, *user, method);
    // The session must be stored before the client holds its tokens; otherwise a failed commit
    // would leave it with tokens for a session that does not exist.
    co_await store.commit();
    co_return jsonResponse(200, sessionJson(session));
}

QCoro::Task<HttpResponse> AuthService::refreshGrant(Call call)
{
    const QString presented = call.body.value(QStringLiteral("refresh_token")).toString();
    const AuthError notFound = authError(AuthRefreshTokenNotFound);
    if (presented.isEmpty())
        throw notFound;
    AuthStore store = co_await AuthStore::open(*m_context->pool);
    const std::optional<StoredRefreshToken> found = co_await store.refreshToken(presented);
    if (!found) {
        co_await store.rollback();
        throw notFound;
    }
    if (found->revoked) {
        // A used token came back: whoever holds the session's tokens may be an attacker, so the whole
        // session ends, for both holders.
        co_await store.endSession(found->sessionId);
        // Committed before the throw, or the end of the session would be lost along with the
        // transaction.
        co_await store.commit();
        throw authError(AuthRefreshTokenUsed);
    }
    const QString next = randomToken();
    // The refusals that follow throw before the commit, so the rotation does not last and the
    // presented token is not used up by them.
    const std::optional<RotatedSession> rotated = co_await store.rotateRefreshToken(found->id, next);
    if (!rotated)
        throw authError(AuthSessionNotFound);
    const std::optional<UserRecord> user = co_await store.userById(rotated->userId);
    if (!user)
        throw notFound;
    if (user->banned)
        throw authError(AuthUserBanned);
    co_await store.commit();
    // Method and start time come from the rotated session: a refresh renews the tokens but does
    // not count as a new sign-in.
    const SessionFacts facts{user->json, rotated->sessionId, rotated->amrMethod, rotated->startedAt};
    co_return jsonResponse(200, sessionJson(tokensFor(facts, next)));
}

QCoro::Task<HttpResponse> AuthService::signup(Call call)
{
    const QString email = normalizeEmail(call.body.value(QStringLiteral("email")).toString());
    const QString password = call.body.value(QStringLiteral("password")).toString();
    const QJsonObject data = call.body.value(QStringLiteral("data")).toObject();
    if (!isValidEmail(email))
        throw invalidEmail();
    if (password.isEmpty())
        throw authError(AuthSignupNeedsPassword);
    requireAcceptablePassword(password);
    requireModestMetadata(data, m_settings.maxUserMetadataBytes);
    const QString redirectTo = redirectFor(call);
    // Comes after the checks of the input, so a mistyped address or a short password uses up no
    // attempt.
    limitAttempt(*m_context->rateLimits, m_settings, Attempt::SignUp, email, call.request.remote);

    AuthStore store = co_await AuthStore::open(*m_context->pool);
    const std::optional<UserRecord> existing = co_await store.userByEmail(email);
    // The decision rests on the autoconfirm setting and on whether an account exists and is
    // confirmed. The password sent is not compared with anything.
    const SignupOutcome outcome =
        decideSignup(m_settings.autoconfirm,
                     existing ? std::optional<ExistingAccount>(ExistingAccount{existing->confirmed}) : std::nullopt);
    const QString signupType = QStringLiteral("signup");
    // Three outcomes are settled inside the switch; the other two leave it, and an account is
    // created below.
    switch (outcome) {
    case SignupOutcome::AlreadyRegistered:
        throw authError(AuthUserAlreadyExists);
    case SignupOutcome::ObfuscatedUser: {
        // The same shape as a real answer, but with nothing of the real account in it.
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        co_return jsonResponse(
            200, QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                             {"aud", "authenticated"},
                             {"role", "authenticated"},
                             {"email", email},
                             {"phone", ""},
                             {"confirmation_sent_at", now},
                             {"app_metadata",
                              QJsonObject{{"provider", "email"}, {"providers", QJsonArray{QStringLiteral("email")}}}},
                             {"user_metadata", data},
                             {"identities", QJsonArray()},
                             {"created_at", now},
                             {"updated_at", now},
                             {"is_anonymous", false}});
    }
    case SignupOutcome::ResendConfirmation: {
        QList<SendLimit> limits{SendLimit{addressLimitKey(email), 1, m_settings.mailIntervalSeconds}};
        if (const auto wait = co_await store.takeSendSlots(limits)) {
            // Committed although the mail is refused, so that whatever takeSendSlots recorded
            // stays.
            co_await store.commit();
            throw overEmailRateLimit(*wait);
        }
        // The mail goes to the account that is already there. The password and data of this
        // request are not applied to it.
        co_await mailLink(store, m_settings, *existing, signupType, redirectTo, email);
        const std::optional<UserRecord> user = co_await store.stampConfirmationSent(existing->id);
        co_await store.commit();
        co_return jsonResponse(200, user->json);
    }
    case SignupOutcome::Session:
    case SignupOutcome::ConfirmationMail:
        break;
    }
    NewUser fresh;
    fresh.email = email;
    fresh.password = password;
    fresh.userMetadata = data;
    // Two outcomes reach this point, so exactly one of the two flags is true.
    fresh.confirmed = outcome == SignupOutcome::Session;
    fresh.confirmationSent = outcome == SignupOutcome::ConfirmationMail;
    const UserRecord created = co_await store.createUser(fresh);
    if (outcome == SignupOutcome::ConfirmationMail) {
        QList<SendLimit> limits{SendLimit{addressLimitKey(email), 1, m_settings.mailIntervalSeconds}};
        // The wait is not looked at: the first confirmation goes out even when another mail to the
        // address was counted just before.
        co_await store.takeSendSlots(limits);
        co_await mailLink(store, m_settings, created, signupType, redirectTo, email);
        co_await store.commit();
        co_return jsonResponse(200, created.json);
    }
    const QString method = QStringLiteral("password");
    // Account and session share one transaction, so a failure here leaves no account behind.
    const IssuedSession session = co_await signIn(store, created, method);
    co_await store.commit();
    co_return jsonResponse(200, sessionJson(session));
}

QCoro::Task<HttpResponse> AuthService::logout(Call call)
{
    const QString scope =
        call.request.queryValue(u"scope").isEmpty() ? QStringLiteral("global") : call.request.queryValue(u"scope");
    // Checked before the store is opened. After this test the scope is one of the three, so the
    // choice below can treat the remaining one as global.
    if (scope != u"global" && scope != u"local" && scope != u"others")
        throw authError(AuthUnsupportedLogoutScope, catalogueMessage(AuthUnsupportedLogoutScope).arg(scope));
    AuthStore store = co_await AuthStore::open(*m_context->pool);
    const SignedIn signedIn = co_await requireUser(store, call);
    const SessionScope ended = scope == u"local"    ? SessionScope::Current
                               : scope == u"others" ? SessionScope::Others
                                                    : SessionScope::All;
    co_await store.endSessions(signedIn.user.id, ended, signedIn.sessionId);
    // The commit comes before the sessions are forgotten. The other way round, a check running in
    // between could read the old session from the database again and go on accepting it.
    co_await store.commit();
    // The ended sessions' tokens must stop at once here, not when the shared check next asks the database.
    m_context->sessions->forgetUser(signedIn.user.id);
    co_return HttpResponse::empty(204);
}

QCoro::Task<HttpResponse> AuthService::getUser(Call call)
{
    AuthStore store = co_await AuthStore::open(*m_context->pool);
    const SignedIn signedIn = co_await requireUser(store, call);
    co_await store.commit();
    co_return jsonResponse(200, signedIn.user.json);
}

// Changes metadata, password and address in one transaction: a refusal at any step leaves all
// three as they were. A member that is missing or of another JSON type is passed over, so a
// password sent as a number changes nothing.
QCoro::Task<HttpResponse> AuthService::updateUser(Call call)
{
    const QJsonValue passwordValue = call.body.value(QStringLiteral("password"));
    const QJsonValue emailValue = call.body.value(QStringLiteral("email"));
    const QJsonValue dataValue = call.body.value(QStringLiteral("data"));
    if (passwordValue.isString())
        requireAcceptablePassword(passwordValue.toString());
    const QString newEmail = normalizeEmail(emailValue.toString());
    if (emailValue.isString() && !isValidEmail(newEmail))
        throw invalidEmail();
    if (dataValue.isObject())
        requireModestMetadata(dataValue.toObject(), m_settings.maxUserMetadataBytes);
    const QString redirectTo = redirectFor(call);

    AuthStore store = co_await AuthStore::open(*m_context->pool);
    const SignedIn signedIn = co_await requireUser(store, call);
    const QString &userId = signedIn.user.id;
    if (dataValue.isObject()) {
        // Small updates can add up: the merged whole is what must stay small.
        const QJsonObject data = dataValue.toObject();
        // The merge is written first and returns the size of the whole. With a limit of 1000
        // bytes, adding 300 to a stored 800 is refused although 300 alone passed the check above;
        // the throw skips the commit, so the merge does not last.
        if (co_await store.mergeUserMetadata(userId, data) > m_settings.maxUserMetadataBytes)
            throw metadataTooLarge(m_settings.maxUserMetadataBytes);
    }
    if (passwordValue.isString()) {
        const QString password = passwordValue.toString();
        if (!co_await store.changePassword(userId, password))
            throw authError(AuthSamePassword);
        // A new password ends the user's other access; the session id tells the store which one is
        // making the change.
        co_await store.endOtherAccess(userId, signedIn.sessionId);
    }
    // Sending the present address again is no change: it takes no send slot and writes no mail.
    if (emailValue.isString() && newEmail != signedIn.user.email) {
        const std::optional<UserRecord> taken = co_await store.userByEmail(newEmail);
        if (taken)
            throw emailExists();
        QList<SendLimit> limits{SendLimit{addressLimitKey(newEmail), 1, m_settings.mailIntervalSeconds}};
        // Thrown without a commit, unlike in signup, because a new password or new metadata from
        // this request must not stay when the request is refused.
        if (const auto wait = co_await store.takeSendSlots(limits))
            throw overEmailRateLimit(*wait);
        // Records the wish only. The link goes to the new address, so that whoever reads its mail
        // has to confirm it.
        co_await store.requestEmailChange(userId, newEmail);
        const QString type = QStringLiteral("email_change");
        co_await mailLink(store, m_settings, signedIn.user, type, redirectTo, newEmail);
    }
    // Read again because signedIn.user was loaded before the changes.
    const std::optional<UserRecord> updated = co_await store.userById(signedIn.user.id);
    co_await store.commit();
    // Here too the commit has to come first. Other changes end no session, so nothing needs
    // forgetting for them.
    if (passwordValue.isString())
        m_context->sessions->forgetUser(signedIn.user.id);
    co_return jsonResponse(200, updated->json);
}

HttpResponse AuthService::publicSettings() const
{
    // Only mailer_autoconfirm follows the settings. The rest is fixed: sign-in by email, none by
    // phone or SAML.
    return jsonResponse(200, QJsonObject{{"external", QJsonObject{{"email", true}, {"phone", false}}},
                                         {"disable_signup", false},
                                         {"mailer_autoconfirm", m_settings.autoconfirm},
                                         {"phone_autoconfirm", false},
                                         {"sms_provider", ""},
                                         {"saml_enabled", false}});
}

void installAuth(HttpServer &server, GatewayContext &context)
{
    // The route's lambda holds a share of the service and keeps it alive as long as the route. The
    // service stores a pointer to the context, which must therefore outlive both.
    auto service = std::make_shared<AuthService>(context, loadAuthSettings(context.config));
    server.route(
        kPrefix.toString(), [service](HttpRequest request) { return service->handle(std::move(request)); },
        context.config.http.maxAuthBodyBytes);
}

} // namespace korvan::gateway::auth
