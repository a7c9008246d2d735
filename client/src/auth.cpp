/*
 * Signs users in and out against the auth service, keeps the current session in memory and
 * optionally in a file, and renews it before it expires. Free functions turn JSON, URL fragments
 * and files into sessions or exceptions; the AuthClient coroutines send their requests through
 * call and hand a new session to adopt, while dropSession ends one. Both update m_session, the
 * file, the realtime token and the timer before they emit the signal. m_session can change during
 * a co_await, so refreshes and user updates compare tokens or user ids afterwards.
 */
#include "supabase/auth.h"

#include "json_util.h"
#include "supabase/client.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <utility>

namespace supabase {

namespace {

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString stringOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// The part starts with a question mark, so the path it is appended to must not have a query yet.
// An empty value adds nothing; "my app" for redirect_to gives ?redirect_to=my%20app.
QByteArray queryPart(const char *key, const QString &value)
{
    return value.isEmpty() ? QByteArray() : QByteArray("?") + key + '=' + QUrl::toPercentEncoding(value);
}

AuthException missingSession()
{
    return AuthException(QStringLiteral("Auth session missing!"), QStringLiteral("session_missing"), 400);
}

} // namespace

QString toString(AuthChangeEvent event)
{
    switch (event) {
    case AuthChangeEvent::initialSession:
        return QStringLiteral("INITIAL_SESSION");
    case AuthChangeEvent::signedIn:
        return QStringLiteral("SIGNED_IN");
    case AuthChangeEvent::signedOut:
        return QStringLiteral("SIGNED_OUT");
    case AuthChangeEvent::tokenRefreshed:
        return QStringLiteral("TOKEN_REFRESHED");
    case AuthChangeEvent::userUpdated:
        return QStringLiteral("USER_UPDATED");
    case AuthChangeEvent::passwordRecovery:
        return QStringLiteral("PASSWORD_RECOVERY");
    }
    return {};
}

// Absent or mistyped fields become empty instead of an error. raw keeps the whole object because
// Session::toJson stores raw, not the fields picked out here.
User User::fromJson(const QJsonObject &json)
{
    User user;
    user.id = stringOf(json, "id");
    user.email = stringOf(json, "email");
    user.role = stringOf(json, "role");
    user.userMetadata = json.value(QLatin1String("user_metadata")).toObject();
    user.appMetadata = json.value(QLatin1String("app_metadata")).toObject();
    user.raw = json;
    return user;
}

Session Session::fromJson(const QJsonObject &json, qint64 now)
{
    Session session;
    session.accessToken = stringOf(json, "access_token");
    session.refreshToken = stringOf(json, "refresh_token");
    if (const QString type = stringOf(json, "token_type"); !type.isEmpty())
        session.tokenType = type;
    session.expiresIn = json.value(QLatin1String("expires_in")).toInteger();
    session.expiresAt = json.value(QLatin1String("expires_at")).toInteger();
    // An expires_at in the JSON wins. Otherwise, with now 1000 and expires_in 3600, it becomes
    // 4600; without a positive expires_in the exp claim of the access token is used, which may
    // again be 0.
    if (session.expiresAt == 0)
        session.expiresAt = session.expiresIn > 0 ? now + session.expiresIn : auth::tokenExpiry(session.accessToken);
    session.user = User::fromJson(json.value(QLatin1String("user")).toObject());
    return session;
}

QJsonObject Session::toJson() const
{
    return {
        {QStringLiteral("access_token"), accessToken}, {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("token_type"), tokenType},     {QStringLiteral("expires_in"), expiresIn},
        {QStringLiteral("expires_at"), expiresAt},     {QStringLiteral("user"), user.raw},
    };
}

namespace auth {

// Takes a full URL or a bare fragment: everything up to the first # is cut, and text without # is
// parsed whole. Unknown keys are skipped, and a repeated key keeps its last value.
UrlFragment parseFragment(const QString &fragment)
{
    QString text = fragment;
    if (const qsizetype hash = text.indexOf(QLatin1Char('#')); hash >= 0)
        text = text.mid(hash + 1);
    UrlFragment parsed;
    const auto pairs = text.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? pair : pair.left(equals);
        QString raw = equals < 0 ? QString() : pair.mid(equals + 1);
        // Plus signs must become spaces before percent-decoding: a+b%2Bc then gives "a b+c", while
        // the other order would turn the encoded plus into a space too.
        raw.replace(QLatin1Char('+'), QLatin1Char(' '));
        const QString value = QUrl::fromPercentEncoding(raw.toUtf8());
        if (key == QLatin1String("access_token"))
            parsed.accessToken = value;
        else if (key == QLatin1String("refresh_token"))
            parsed.refreshToken = value;
        else if (key == QLatin1String("token_type"))
            parsed.tokenType = value;
        else if (key == QLatin1String("expires_in"))
            parsed.expiresIn = value.toLongLong();
        else if (key == QLatin1String("expires_at"))
            parsed.expiresAt = value.toLongLong();
        else if (key == QLatin1String("type"))
            parsed.type = value;
        else if (key == QLatin1String("error"))
            parsed.error = value;
        else if (key == QLatin1String("error_code"))
            parsed.errorCode = value;
        else if (key == QLatin1String("error_description"))
            parsed.errorDescription = value;
    }
    return parsed;
}

// The message is the first non-empty string among four keys, then the raw body, then, for an empty
// body, a text such as HTTP 502. A body that is not a JSON object parses to an empty one and so
// falls through to the raw text.
AuthException errorFromResponse(const HttpResponse &response)
{
    const QJsonObject body = QJsonDocument::fromJson(response.body).object();
    QString message;
    for (const char *key : {"msg", "message", "error_description", "error"}) {
        message = stringOf(body, key);
        if (!message.isEmpty())
            break;
    }
    if (message.isEmpty())
        message = QString::fromUtf8(response.body).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("HTTP %1").arg(response.status);
    // Only strings count: if code is the number 400 and error_code is "weak_password", stringOf
    // passes over the number and "weak_password" is used.
    QString code = stringOf(body, "code");
    if (code.isEmpty())
        code = stringOf(body, "error_code");
    if (code.isEmpty())
        code = stringOf(body, "error");
    return AuthException(message, code, response.status);
}

// Reads the exp claim, in seconds since the epoch, from the middle of three dot-separated parts. A
// token of another shape, or one without exp, gives 0.
qint64 tokenExpiry(const QString &jwt)
{
    const QStringList parts = jwt.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return 0;
    const QByteArray claims =
        QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QJsonDocument::fromJson(claims).object().value(QLatin1String("exp")).toInteger();
}

// An empty path, an unreadable file and malformed JSON all end as no session, not as an exception.
// Both tokens are required, since renewal needs the refresh token.
std::optional<Session> loadSession(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    Session session = Session::fromJson(json, nowSeconds());
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty())
        return std::nullopt;
    return session;
}

// QSaveFile replaces the target only on commit, so a failed write leaves the previous session file
// in place; a write error also makes commit fail. Throws Exception when opening or committing
// fails. Callers ensure that path is not empty.
void saveSession(const QString &path, const Session &session)
{
    const QFileInfo info(path);
    if (!info.dir().exists()) {
        QDir().mkpath(info.absolutePath());
        QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write the session file %1: %2").arg(path, file.errorString()));
    // Tighten the temporary file before the tokens go in, whatever the process umask is.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact));
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write the session file %1: %2").arg(path, file.errorString()));
}

void removeSession(const QString &path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace auth

AuthClient::AuthClient(Client *client, AuthOptions options)
    : QObject(client), m_client(client), m_options(std::move(options))
{
    // Each run is armed by scheduleRefresh or by a retry in autoRefresh, with its own delay, so
    // the timer must not repeat by itself.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { autoRefresh(); });
}

AuthClient::~AuthClient() = default;

std::optional<User> AuthClient::currentUser() const
{
    return m_session ? std::optional<User>(m_session->user) : std::nullopt;
}

// path is appended to the encoded service URL as it stands, so it must already be encoded and may
// carry a query. An empty bearer falls back to the publishable key, as in sign-in, sign-up and
// refresh.
HttpRequest AuthClient::buildRequest(const QByteArray &method, const QString &path, const QJsonObject &body,
                                     const QString &bearer) const
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl::fromEncoded(m_client->serviceUrl(QStringLiteral("auth")).toEncoded() + path.toUtf8());
    request.headers = {
        {"apikey", m_client->publishableKey().toUtf8()},
        {"Authorization", "Bearer " + (bearer.isEmpty() ? m_client->publishableKey() : bearer).toUtf8()},
        {"X-Client-Info", m_client->options().clientInfo},
        {"X-Supabase-Api-Version", "2024-01-01"},
    };
    if (method != "GET") {
        request.headers.emplaceBack("Content-Type", "application/json;charset=UTF-8");
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    return request;
}

// Turns a non-success status into AuthException and otherwise returns the body's JSON object,
// empty if there is none. NetworkException from the transport passes through. WriteOf::session
// keeps these writes from the transport's watcher, which is told of WriteOf::data only.
QCoro::Task<QJsonObject> AuthClient::call(const char *method, QString path, QJsonObject body, QString bearer)
{
    const HttpResponse response =
        co_await m_client->transport().send(buildRequest(method, path, body, bearer), WriteOf::session);
    if (!response.ok())
        throw auth::errorFromResponse(response);
    co_return QJsonDocument::fromJson(response.body).object();
}

QCoro::Task<Session> AuthClient::refreshGrant(QString refreshToken)
{
    auto request = call("POST", QStringLiteral("/token?grant_type=refresh_token"),
                        {{QStringLiteral("refresh_token"), refreshToken}}, {});
    const QJsonObject json = co_await std::move(request);
    co_return Session::fromJson(json, nowSeconds());
}

// Renews the stored session first when it is inside the refresh margin, then sets m_session
// directly instead of through adopt. initialSession is emitted even without a session, so
// listeners learn that the check is over.
QCoro::Task<> AuthClient::initialize()
{
    std::optional<Session> stored = auth::loadSession(m_options.sessionStoragePath);
    if (stored && stored->expiresWithin(m_options.refreshMarginSeconds, nowSeconds())) {
        try {
            stored = co_await refreshGrant(stored->refreshToken);
            auth::saveSession(m_options.sessionStoragePath, *stored);
        } catch (const AuthException &error) {
            // After a final refusal the stored tokens are of no more use, so the file goes as
            // well. A retryable error keeps the session for the timer, like a network failure.
            if (!error.retryable()) {
                auth::removeSession(m_options.sessionStoragePath);
                stored.reset();
            }
        } catch (const NetworkException &) {
            // Keep the stored session: the refresh timer tries again once the network is back.
        }
    }
    m_session = stored;
    if (m_session)
        m_client->realtime().setAuth(m_session->accessToken);
    scheduleRefresh();
    Q_EMIT authStateChanged(AuthChangeEvent::initialSession, m_session);
}

QCoro::Task<Session> AuthClient::signInWithPassword(const QString &email, const QString &password)
{
    auto request = call("POST", QStringLiteral("/token?grant_type=password"),
                        {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}}, {});
    const QJsonObject json = co_await std::move(request);
    const Session session = Session::fromJson(json, nowSeconds());
    adopt(session, AuthChangeEvent::signedIn);
    co_return session;
}

QCoro::Task<AuthResponse> AuthClient::signUp(const QString &email, const QString &password, const QJsonObject &data,
                                             const QString &redirectTo)
{
    QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    if (!data.isEmpty())
        body.insert(QStringLiteral("data"), data);
    auto request =
        call("POST", QStringLiteral("/signup") + QString::fromUtf8(queryPart("redirect_to", redirectTo)), body, {});
    const QJsonObject json = co_await std::move(request);
    AuthResponse response;
    // An access token at the top level means the user is signed in at once. Without one there is
    // only a user, under its own key or as the whole body, and nothing is adopted.
    if (json.contains(QLatin1String("access_token"))) {
        response.session = Session::fromJson(json, nowSeconds());
        response.user = response.session->user;
        adopt(*response.session, AuthChangeEvent::signedIn);
    } else {
        response.user =
            User::fromJson(json.contains(QLatin1String("user")) ? json.value(QLatin1String("user")).toObject() : json);
    }
    co_return response;
}

QCoro::Task<> AuthClient::signOut()
{
    const std::optional<Session> session = m_session;
    if (!session)
        co_return;
    // The failure is held until dropSession has run; escaping at once would leave the user signed
    // in here, for instance when offline. AuthException needs its handler ahead of the one for
    // Exception, its base class.
    std::exception_ptr failure;
    try {
        auto request = call("POST", QStringLiteral("/logout?scope=local"), {}, session->accessToken);
        co_await std::move(request);
    } catch (const AuthException &error) {
        // A token the server no longer knows means the session is already over there.
        if (error.status() != 401 && error.status() != 403 && error.status() != 404)
            failure = std::current_exception();
    } catch (const Exception &) {
        failure = std::current_exception();
    }
    dropSession();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<User> AuthClient::getUser()
{
    if (!m_session)
        throw missingSession();
    auto request = call("GET", QStringLiteral("/user"), {}, m_session->accessToken);
    const QJsonObject json = co_await std::move(request);
    co_return User::fromJson(json);
}

QCoro::Task<Session> AuthClient::setSession(const QString &refreshToken)
{
    const Session session = co_await refreshGrant(refreshToken);
    adopt(session, AuthChangeEvent::signedIn);
    co_return session;
}

QCoro::Task<Session> AuthClient::refreshSession()
{
    if (!m_session)
        throw missingSession();
    // Copied because m_session may be reset or replaced during the await; comparing with the copy
    // shows whether the answer still belongs to the current session.
    const QString token = m_session->refreshToken;
    const Session session = co_await refreshGrant(token);
    if (!m_session || m_session->refreshToken != token)
        throw missingSession(); // signed out or replaced while the refresh was under way
    adopt(session, AuthChangeEvent::tokenRefreshed);
    co_return session;
}

QCoro::Task<User> AuthClient::updateUser(const UserAttributes &attributes)
{
    if (!m_session)
        throw missingSession();
    QJsonObject body;
    if (attributes.email)
        body.insert(QStringLiteral("email"), *attributes.email);
    if (attributes.password)
        body.insert(QStringLiteral("password"), *attributes.password);
    if (attributes.data)
        body.insert(QStringLiteral("data"), *attributes.data);
    auto request = call("PUT", QStringLiteral("/user"), body, m_session->accessToken);
    const QJsonObject json = co_await std::move(request);
    const User user = User::fromJson(json);
    // Only the session of the same user takes the answer: another may have signed in meanwhile.
    if (m_session && m_session->user.id == user.id) {
        // Copied after the await, so tokens renewed in the meantime are kept and only the user
        // changes.
        Session updated = *m_session;
        updated.user = user;
        adopt(updated, AuthChangeEvent::userUpdated);
    }
    co_return user;
}

QCoro::Task<> AuthClient::resetPasswordForEmail(const QString &email, const QString &redirectTo)
{
    auto request = call("POST", QStringLiteral("/recover") + QString::fromUtf8(queryPart("redirect_to", redirectTo)),
                        {{QStringLiteral("email"), email}}, {});
    co_await std::move(request);
}

// An error in the fragment or a missing token throws before any request is sent. The fragment does
// not carry the user, so it is fetched with the new access token; if that fails, the current
// session stays as it was. A recovery link emits passwordRecovery after signedIn.
QCoro::Task<Session> AuthClient::sessionFromUrl(const QString &urlOrFragment)
{
    const auth::UrlFragment fragment = auth::parseFragment(urlOrFragment);
    if (fragment.isError()) {
        const QString message = fragment.errorDescription.isEmpty() ? fragment.error : fragment.errorDescription;
        const int status = fragment.error == QLatin1String("server_error") ? 500 : 400;
        throw AuthException(message, fragment.errorCode.isEmpty() ? fragment.error : fragment.errorCode, status);
    }
    if (fragment.accessToken.isEmpty() || fragment.refreshToken.isEmpty())
        throw AuthException(QStringLiteral("No session defined in URL"), QStringLiteral("validation_failed"), 400);
    auto request = call("GET", QStringLiteral("/user"), {}, fragment.accessToken);
    const QJsonObject userJson = co_await std::move(request);
    Session session;
    session.accessToken = fragment.accessToken;
    session.refreshToken = fragment.refreshToken;
    if (!fragment.tokenType.isEmpty())
        session.tokenType = fragment.tokenType;
    session.expiresIn = fragment.expiresIn;
    session.expiresAt = fragment.expiresAt > 0   ? fragment.expiresAt
                        : fragment.expiresIn > 0 ? nowSeconds() + fragment.expiresIn
                                                 : auth::tokenExpiry(fragment.accessToken);
    session.user = User::fromJson(userJson);
    adopt(session, AuthChangeEvent::signedIn);
    if (fragment.type == QLatin1String("recovery"))
        Q_EMIT authStateChanged(AuthChangeEvent::passwordRecovery, m_session);
    co_return session;
}

// The signal goes last because listeners may run inside the emit and should find m_session, the
// file, the realtime token and the timer already updated. Clearing m_refreshAttempt makes later
// retries start from the first delay again.
void AuthClient::adopt(const Session &session, AuthChangeEvent event)
{
    m_session = session;
    m_refreshAttempt = 0;
    if (!m_options.sessionStoragePath.isEmpty())
        auth::saveSession(m_options.sessionStoragePath, session);
    m_client->realtime().setAuth(session.accessToken);
    scheduleRefresh();
    Q_EMIT authStateChanged(event, m_session);
}

// Counterpart of adopt, again with the signal last. Stopping the timer keeps a refresh from
// starting for a session that is gone; an empty storage path makes removeSession do nothing.
void AuthClient::dropSession()
{
    m_session.reset();
    m_refreshTimer.stop();
    auth::removeSession(m_options.sessionStoragePath);
    m_client->realtime().setAuth({});
    Q_EMIT authStateChanged(AuthChangeEvent::signedOut, std::nullopt);
}

void AuthClient::scheduleRefresh()
{
    m_refreshTimer.stop();
    if (!m_options.autoRefreshToken || !m_session)
        return;
    // With expiresAt 4600, a margin of 60 and now 1000, the refresh is due in 3540 s, started as
    // 3540000 ms. A time already past becomes 0 and fires on the next turn of the event loop.
    // autoRefresh does not recheck the expiry, so the one-day cap means a longer-lived session is
    // renewed after a day.
    const qint64 dueIn = m_session->expiresAt - m_options.refreshMarginSeconds - nowSeconds();
    m_refreshTimer.start(std::chrono::milliseconds(std::clamp<qint64>(dueIn, 0, 24 * 3600) * 1000));
}

// A success goes to adopt, a final refusal to dropSession, and a retryable or network failure
// rearms the timer. m_refreshing allows one run at a time, since a second would send the same
// refresh token again.
QCoro::Task<> AuthClient::autoRefresh()
{
    if (m_refreshing || !m_session)
        co_return;
    m_refreshing = true;
    const QString token = m_session->refreshToken;
    bool retry = false;
    std::optional<Session> renewed;
    try {
        renewed = co_await refreshGrant(token);
    } catch (const AuthException &error) {
        retry = error.retryable();
    } catch (const Exception &) {
        retry = true;
    }
    // Cleared before the checks below, because an early return with the flag still set would block
    // later refreshes.
    m_refreshing = false;
    if (!m_session || m_session->refreshToken != token)
        co_return; // signed out or replaced meanwhile: this answer belongs to a session that is gone
    if (renewed) {
        adopt(*renewed, AuthChangeEvent::tokenRefreshed);
        co_return;
    }
    if (!retry) {
        dropSession();
        co_return;
    }
    // The attempt count picks the delay and stays on the last entry: with three delays, attempts
    // 0, 1 and 2 use them in turn and attempt 5 uses index 2 again. An empty list gives 5 seconds.
    const auto &delays = m_options.refreshRetryDelays;
    const auto delay = delays.isEmpty() ? std::chrono::milliseconds(5000)
                                        : delays.at(std::min<qsizetype>(m_refreshAttempt, delays.size() - 1));
    ++m_refreshAttempt;
    m_refreshTimer.start(delay);
}

} // namespace supabase
