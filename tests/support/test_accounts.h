#pragma once

#include "blocking_http.h"
#include "stack_facts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace korvan::testing {

// A confirmed user made for one test, signed in once through the gateway.
struct TestUser
{
    QString id;
    QString email;
    QString password;
    QByteArray accessToken;
    QByteArray refreshToken;
};

// A signed-in user with a company of their own, one store in it and their own staff row as its admin,
// who has joined: what a signed-in shop owner has after onboarding.
struct TestTenant
{
    TestUser user;
    QString companyId;
    QString storeId;
    QString staffId;
};

// A signed-in user with a staff row in a tenant's company, working in its store.
struct TestMember
{
    TestUser user;
    QString staffId;
};

// Sets up users and rows with the service key, through the real gateway, beside the code under test.
// Every call that does not get what it asked for throws std::runtime_error with the gateway's answer.
class StackAdmin final
{
public:
    explicit StackAdmin(StackFacts facts) : m_facts(std::move(facts)) {}

    // A confirmed user through the admin API; returns its id.
    QString createUser(const QString &email, const QString &password) const;
    // A confirmed user, signed in: with a unique e-mail and password, or with the given ones.
    TestUser createSignedInUser(const QString &emailPrefix = QStringLiteral("user")) const;
    TestUser createSignedInUser(const QString &email, const QString &password) const;
    TestTenant createTenant(const QString &emailPrefix = QStringLiteral("tenant")) const;
    TestTenant createTenant(const QString &email, const QString &password) const;
    // A colleague in the tenant's company with the role ("admin", "manager", "user") and their address, who
    // has joined or has only been invited.
    TestMember createMember(const TestTenant &tenant, const QString &role, bool joined = true) const;

    // The row as stored, with its generated columns.
    QJsonObject insert(const QString &table, const QJsonObject &row) const;
    void update(const QString &table, const QString &id, const QJsonObject &values) const;
    [[nodiscard]] QJsonArray select(const QString &table, const QString &column, const QString &value) const;

private:
    [[nodiscard]] Headers serviceHeaders() const;

    StackFacts m_facts;
};

// A unique address for a test user.
[[nodiscard]] QString uniqueEmail(const QString &prefix);

} // namespace korvan::testing
