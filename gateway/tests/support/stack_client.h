#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvan::gateway::testing {

// Connection facts of the running local stack, read from $KORVAN_STACK_DIR (else <repo>/.stack-test, then
// <repo>/.stack).
struct StackEnv {
    QString dir;
    QString url;           // http://127.0.0.1:<port>
    QByteArray anonKey;
    QByteArray serviceKey;
    QByteArray jwtSecret;
    quint16 pgPort = 0;
    QString pgData;       // the cluster's data folder
    QString pgSocketDir;  // its unix socket folder, which also holds its log

    // Nothing when the stack folder is missing or the gateway does not answer /health.
    static std::optional<StackEnv> load();
};

struct Reply {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    [[nodiscard]] QByteArray header(QByteArrayView name) const;
    [[nodiscard]] QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    [[nodiscard]] QJsonObject object() const { return json().object(); }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Blocking HTTP for tests: runs its own event loop until the answer arrives (or 30 s pass).
Reply send(const QByteArray &method, const QString &url, const Headers &headers = {}, const QByteArray &body = {});

// A signed-in user made for one test; e-mail unique per call.
struct TestUser {
    QString id;
    QString email;
    QString password;
    QByteArray accessToken;
    QByteArray refreshToken;
};

class StackClient
{
public:
    explicit StackClient(StackEnv env) : m_env(std::move(env)) {}
    [[nodiscard]] const StackEnv &env() const { return m_env; }

    // Headers the official client sends: apikey plus a bearer (the given token, else the anon key).
    [[nodiscard]] Headers headers(const QByteArray &token = {}) const;
    Reply rest(const QByteArray &method, const QString &pathAndQuery, const QByteArray &token = {},
               const QByteArray &body = {}, const Headers &extra = {}) const;
    // Creates a confirmed user through the admin API and signs it in.
    TestUser createUser(const QString &emailPrefix = QStringLiteral("user")) const;

private:
    StackEnv m_env;
};

// Skips the current test when the stack is not running.
#define KORVAN_REQUIRE_STACK(env)                                                                                       \
    const auto env##_loaded = ::korvan::gateway::testing::StackEnv::load();                                              \
    if (!env##_loaded)                                                                                                   \
        GTEST_SKIP() << "local stack not running (scripts/stack.sh start)";                                             \
    const ::korvan::gateway::testing::StackEnv &env = *env##_loaded

} // namespace korvan::gateway::testing
