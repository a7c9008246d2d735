#pragma once

#include "common/gateway_config.h"
#include "db/transaction.h"
#include "http/http_message.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>

#include <variant>

namespace korvan::gateway {

// The verified identity behind a request.
struct Caller
{
    QByteArray role;
    QJsonObject claims;
    QByteArray token;
    // The claims as the database is given them, written once when the token is read; empty for a caller made
    // otherwise, whose identity writes them when asked.
    QByteArray claimsJson;

    [[nodiscard]] DbIdentity identity() const;
    [[nodiscard]] QString userId() const;
    [[nodiscard]] bool isServiceRole() const { return role == "service_role"; }
    [[nodiscard]] bool isAnon() const { return role == "anon"; }
};

enum class CallerFailure { MissingApiKey, InvalidApiKey, MissingToken, InvalidToken, ExpiredToken, MissingExpiry };

struct CallerError
{
    CallerFailure failure;
    QString message;
};

// Tokens one thread has verified lately, with the caller each names: a client sends the same token with every
// request, and checking its signature and reading its claims each time costs more than the rest of a small
// read. Only verified tokens are kept, each until it expires (checked again at every use), and no more than a
// bounded number. Not shared between threads.
class VerifiedTokens final
{
public:
    [[nodiscard]] std::variant<Caller, CallerError> caller(QByteArrayView token, const GatewayConfig &config,
                                                           const QDateTime &now = QDateTime::currentDateTimeUtc());

private:
    QHash<QByteArray, Caller> m_known;
};

// Checks the key the way the hosted edge does (header `apikey` or query `apikey`, one of the project's two
// keys) when asked, then verifies the bearer token, falling back to the key when there is none; through the
// thread's recently verified tokens when given.
[[nodiscard]] std::variant<Caller, CallerError> resolveCaller(const HttpRequest &request, const GatewayConfig &config,
                                                              bool requireApiKey, VerifiedTokens *recent = nullptr);
[[nodiscard]] std::variant<Caller, CallerError> callerFromToken(QByteArrayView token, const GatewayConfig &config,
                                                                const QDateTime &now = QDateTime::currentDateTimeUtc());
[[nodiscard]] QByteArray bearerToken(const HttpRequest &request);

} // namespace korvan::gateway
