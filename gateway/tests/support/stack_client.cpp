/*
 * Builds requests for the REST and functions paths of a gateway and passes them to send. The two
 * differ without a token: rest then uses the publishable key as the bearer, while callFunction
 * leaves Authorization out.
 */
#include "stack_client.h"

#include <QJsonDocument>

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
    // Appended, not merged: a name already in the list then occurs twice.
    all.append(extra);
    return send(method, m_env.url + QStringLiteral("/rest/v1/") + pathAndQuery, all, body);
}

Reply callFunction(const StackFacts &env, const QString &name, const QJsonObject &body, const QByteArray &token,
                   const QByteArray &method)
{
    Headers headers{{"apikey", env.publishableKey}, {"Content-Type", "application/json"}};
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token});
    // An empty object is still sent, as the two bytes "{}", whatever the method.
    return send(method, env.url + QStringLiteral("/functions/v1/") + name, headers,
                QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace korvan::gateway::testing
