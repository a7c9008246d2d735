#include "stack_client.h"

namespace korvan::gateway::testing {

Headers StackClient::headers(const QByteArray &token) const
{
    return {{"apikey", m_env.publishableKey},
            {"Authorization", "Bearer " + (token.isEmpty() ? m_env.publishableKey : token)}};
}

Reply StackClient::rest(const QByteArray &method, const QString &pathAndQuery, const QByteArray &token,
                        const QByteArray &body, const Headers &extra) const
{
    Headers all = headers(token);
    if (!body.isEmpty())
        all.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
    all.append(extra);
    return send(method, m_env.url + QStringLiteral("/rest/v1/") + pathAndQuery, all, body);
}

} // namespace korvan::gateway::testing
