#pragma once

#include "supabase/exceptions.h"
#include "supabase/http.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <QList>

#include <chrono>
#include <optional>

namespace supabase {

class Client;

struct User
{
    QString id;
    QString email;
    QString role;
    QJsonObject userMetadata;
    QJsonObject appMetadata;
    QJsonObject raw; // every field as the service sent it
    bool operator==(const User &) const = default;

    [[nodiscard]] static User fromJson(const QJsonObject &json);
};

struct Session
{
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0;
    qint64 expiresAt = 0; // unix seconds
    User user;
    bool operator==(const Session &) const = default;

    // Accepts the token answer; expires_at is derived from expires_in (or the token's exp) when absent.
    [[nodiscard]] static Session fromJson(const QJsonObject &json, qint64 nowSeconds);
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] bool expiresWithin(qint64 seconds, qint64 nowSeconds) const
    {
        return expiresAt - nowSeconds <= seconds;
    }
};

// A sign-up answers with a session when no confirmation is needed, else only with the user.
struct AuthResponse
{
    std::optional<Session> session;
    std::optional<User> user;
    bool operator==(const AuthResponse &) const = default;
};

struct UserAttributes
{
    std::optional<QString> email;
    std::optional<QString> password;
    std::optional<QJsonObject> data;
    bool operator==(const UserAttributes &) const = default;
};

enum class AuthChangeEvent { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated, passwordRecovery };

[[nodiscard]] QString toString(AuthChangeEvent event);

namespace auth {

// The pieces of a link fragment ("#access_token=…&refresh_token=…&type=recovery" or
// "#error=…&error_code=…&error_description=…").
struct UrlFragment
{
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    qint64 expiresIn = 0;
    qint64 expiresAt = 0;
    QString type;
    QString error;
    QString errorCode;
    QString errorDescription;
    bool operator==(const UrlFragment &) const = default;

    [[nodiscard]] bool isError() const { return !error.isEmpty() || !errorDescription.isEmpty(); }
};

// Parses a fragment (with or without the leading '#'); '+' decodes as a blank.
[[nodiscard]] UrlFragment parseFragment(const QString &fragment);

// Reads either error body format of the service (and the older OAuth one) into an exception.
[[nodiscard]] AuthException errorFromResponse(const HttpResponse &response);

// The "exp" claim of a JWT without verifying it (0 when unreadable).
[[nodiscard]] qint64 tokenExpiry(const QString &jwt);

// Session file: written atomically with mode 0600; nullopt when absent or unreadable.
[[nodiscard]] std::optional<Session> loadSession(const QString &path);
void saveSession(const QString &path, const Session &session);
void removeSession(const QString &path);

} // namespace auth

struct AuthOptions
{
    QString sessionStoragePath; // empty: the session lives in memory only
    bool autoRefreshToken = true;
    qint64 refreshMarginSeconds = 60; // refresh this long before expiry
    QList<std::chrono::milliseconds> refreshRetryDelays{std::chrono::seconds(2), std::chrono::seconds(5),
                                                        std::chrono::seconds(15), std::chrono::seconds(30)};
};

// The authentication service of one client: holds the session, persists and refreshes it, and
// tells listeners through authStateChanged.
class AuthClient final : public QObject
{
    Q_OBJECT
public:
    AuthClient(Client *client, AuthOptions options);
    ~AuthClient() override;

    // Loads the stored session (refreshing it when it has expired) and emits initialSession.
    [[nodiscard]] QCoro::Task<> initialize();

    [[nodiscard]] QCoro::Task<Session> signInWithPassword(const QString &email, const QString &password);
    [[nodiscard]] QCoro::Task<AuthResponse> signUp(const QString &email, const QString &password,
                                                   const QJsonObject &data = {}, const QString &redirectTo = {});
    // Local scope: ends this session only. The local session is always dropped (signedOut); a refusal
    // of the server is ignored, a network failure is rethrown after the local sign-out.
    [[nodiscard]] QCoro::Task<> signOut();
    [[nodiscard]] QCoro::Task<User> getUser();
    // Exchanges a refresh token for a new session and makes it current (signedIn).
    [[nodiscard]] QCoro::Task<Session> setSession(const QString &refreshToken);
    // Renews the current session (tokenRefreshed); throws "Auth session missing!" when there is none, or when
    // it ended or was replaced before the answer came.
    [[nodiscard]] QCoro::Task<Session> refreshSession();
    [[nodiscard]] QCoro::Task<User> updateUser(const UserAttributes &attributes);
    [[nodiscard]] QCoro::Task<> resetPasswordForEmail(const QString &email, const QString &redirectTo = {});
    // Takes the session out of a link's fragment (or full URL); type=recovery emits passwordRecovery.
    // Throws AuthException for an error fragment.
    [[nodiscard]] QCoro::Task<Session> sessionFromUrl(const QString &urlOrFragment);

    [[nodiscard]] std::optional<Session> currentSession() const { return m_session; }
    [[nodiscard]] std::optional<User> currentUser() const;

    // Request builders, pure.
    [[nodiscard]] HttpRequest buildRequest(const QByteArray &method, const QString &path, const QJsonObject &body,
                                           const QString &bearer) const;

Q_SIGNALS:
    void authStateChanged(supabase::AuthChangeEvent event, const std::optional<supabase::Session> &session);

private:
    [[nodiscard]] QCoro::Task<QJsonObject> call(const char *method, QString path, QJsonObject body, QString bearer);
    [[nodiscard]] QCoro::Task<Session> refreshGrant(QString refreshToken);
    void adopt(const Session &session, AuthChangeEvent event);
    void dropSession();
    void scheduleRefresh();
    QCoro::Task<> autoRefresh();

    Client *m_client = nullptr;
    AuthOptions m_options;
    std::optional<Session> m_session;
    QTimer m_refreshTimer;
    int m_refreshAttempt = 0;
    bool m_refreshing = false;
};

} // namespace supabase
