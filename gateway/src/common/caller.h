#pragma once

#include "common/gateway_config.h"
#include "db/transaction.h"
#include "http/http_message.h"

#include <QJsonObject>

#include <variant>

namespace korvan::gateway {

// The verified identity behind a request.
struct Caller {
    QByteArray role;
    QJsonObject claims;
    QByteArray token;

    [[nodiscard]] DbIdentity identity() const;
    [[nodiscard]] QString userId() const;
    [[nodiscard]] bool isServiceRole() const { return role == "service_role"; }
    [[nodiscard]] bool isAnon() const { return role == "anon"; }
};

enum class CallerFailure { MissingApiKey, InvalidApiKey, MissingToken, InvalidToken, ExpiredToken, MissingExpiry };

struct CallerError {
    CallerFailure failure;
    QString message;
};

// Checks the key the way the hosted edge does (header `apikey` or query `apikey`, one of the project's two
// keys) when asked, then verifies the bearer token, falling back to the key when there is none.
[[nodiscard]] std::variant<Caller, CallerError> resolveCaller(const HttpRequest &request, const GatewayConfig &config,
                                                              bool requireApiKey);
[[nodiscard]] std::variant<Caller, CallerError> callerFromToken(QByteArrayView token, const GatewayConfig &config);
[[nodiscard]] QByteArray bearerToken(const HttpRequest &request);

} // namespace korvan::gateway
