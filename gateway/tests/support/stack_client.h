#pragma once

#include "stack_testing.h"

#include <QJsonObject>

namespace korvan::gateway::testing {

// The gateway's tests speak the shared stack-test names unqualified.
using namespace ::korvan::testing;

// Raw REST calls the way the official client sends them, for checking the gateway's answers byte by byte.
class StackClient
{
public:
    explicit StackClient(StackFacts env) : m_env(std::move(env)) {}
    [[nodiscard]] const StackFacts &env() const { return m_env; }

    // Headers the official client sends: apikey plus a bearer (the given token, else the publishable key).
    [[nodiscard]] Headers headers(const QByteArray &token = {}) const;
    Reply rest(const QByteArray &method, const QString &pathAndQuery, const QByteArray &token = {},
               const QByteArray &body = {}, const Headers &extra = {}) const;
    // Creates a confirmed user through the admin API and signs it in.
    [[nodiscard]] TestUser createUser(const QString &emailPrefix = QStringLiteral("user")) const
    {
        return StackAdmin(m_env).createSignedInUser(emailPrefix);
    }

private:
    StackFacts m_env;
};

// POSTs (or sends with `method`) a JSON body to a backend function, with the bearer token when one is given.
Reply callFunction(const StackFacts &env, const QString &name, const QJsonObject &body, const QByteArray &token,
                   const QByteArray &method = "POST");

} // namespace korvan::gateway::testing
