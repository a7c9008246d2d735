// Who may change what in a company through /rest/v1: the owner, an admin or a manager may; a plain user
// may not; another company sees nothing, and a reference into it answers like a reference to nothing.
#include "rest_test_support.h"

using namespace korvan::gateway::testing;

namespace {

// Two companies, Alfa (owner, a manager, a plain user, one store) and Beta (owner, one store, one
// provider), written with the service key as the platform's tools would.
class CompanyRoles : public RestStackTest
{
protected:
    void SetUp() override
    {
        RestStackTest::SetUp();
        if (IsSkipped())
            return;
        ownerA = m_client->createUser(QStringLiteral("rolesownera"));
        managerA = m_client->createUser(QStringLiteral("rolesmanagera"));
        clerkA = m_client->createUser(QStringLiteral("rolesclerka"));
        ownerB = m_client->createUser(QStringLiteral("rolesownerb"));
        companyA = add("companies", {{"user_id", ownerA.id}, {"name", "Alfa"}});
        companyB = add("companies", {{"user_id", ownerB.id}, {"name", "Beta"}});
        storeA = add("stores", {{"company_id", companyA}, {"name", "Alfa Centro"}, {"address", "Via Uno 1"}});
        storeB = add("stores", {{"company_id", companyB}, {"name", "Beta Centro"}, {"address", "Via Due 2"}});
        providerB = add("providers", {{"company_id", companyB}, {"name", "Fornitore Beta"}});
        add("staff_members", {{"company_id", companyA}, {"user_id", ownerA.id}, {"name", "Anna"}, {"system_role", "admin"}});
        managerRow = add("staff_members",
                         {{"company_id", companyA}, {"user_id", managerA.id}, {"name", "Marco"}, {"system_role", "manager"}});
        clerkRow = add("staff_members",
                       {{"company_id", companyA}, {"user_id", clerkA.id}, {"name", "Chiara"}, {"system_role", "user"}});
        ownerRowB = add("staff_members", {{"company_id", companyB}, {"user_id", ownerB.id}, {"name", "Bruno"}, {"system_role", "admin"}});
    }

    QString add(const char *table, const QJsonObject &row) const
    {
        const Reply reply = m_client->rest("POST", QString::fromLatin1(table), m_env->serviceKey, compact(row),
                                           {{"Prefer", "return=representation"}});
        EXPECT_EQ(reply.status, 201) << table << " " << reply.body.constData();
        return reply.json().array().first().toObject().value("id").toString();
    }

    Reply callAs(const TestUser &caller, const QByteArray &method, const QString &path, const QByteArray &body = {}) const
    {
        return call(method, path, body, {{"Prefer", "return=representation"}}, caller.accessToken);
    }

    TestUser ownerA, managerA, clerkA, ownerB;
    QString companyA, companyB, storeA, storeB, providerB, managerRow, clerkRow, ownerRowB;
};

TEST_F(CompanyRoles, EachRoleMayDoExactlyItsShare)
{
    struct Case {
        const char *what;
        const TestUser *caller;
        QByteArray method;
        QString path;
        QByteArray body;
        int status;
        QString code; // of a refusal; for a success, the rows answered
    };
    const QString company = QStringLiteral("companies?id=eq.") + companyA;
    const QString clerk = QStringLiteral("staff_members?id=eq.") + clerkRow;
    const QString manager = QStringLiteral("staff_members?id=eq.") + managerRow;
    // In order: refusals first, then the changes that are allowed.
    const Case cases[] = {
        {"a user changes the company", &clerkA, "PATCH", company, R"({"name":"Presa"})", 403, "42501"},
        {"a user deletes the company", &clerkA, "DELETE", company, {}, 403, "42501"},
        {"the owner deletes the company", &ownerA, "DELETE", company, {}, 403, "42501"},
        {"the owner gives the company away", &ownerA, "PATCH", company, compact(QJsonObject{{"user_id", managerA.id}}), 403, "42501"},
        {"a user raises their own role", &clerkA, "PATCH", clerk, R"({"system_role":"admin"})", 403, "42501"},
        {"a user deactivates themselves", &clerkA, "PATCH", clerk, R"({"is_active":false})", 403, "42501"},
        {"a user deactivates a colleague", &clerkA, "PATCH", manager, R"({"is_active":false})", 403, "42501"},
        {"a user lowers a colleague's role", &clerkA, "PATCH", manager, R"({"system_role":"user"})", 403, "42501"},
        {"a user moves to another company", &clerkA, "PATCH", clerk, compact(QJsonObject{{"company_id", companyB}}), 403, "42501"},
        {"a manager raises their own role", &managerA, "PATCH", manager, R"({"system_role":"admin"})", 403, "42501"},
        {"a manager deactivates themselves", &managerA, "PATCH", manager, R"({"is_active":false})", 403, "42501"},
        {"a store's provider from another company", &ownerA, "PATCH", QStringLiteral("stores?id=eq.") + storeA,
         compact(QJsonObject{{"default_provider_id", providerB}}), 409, "23503"},
        {"a store's provider that does not exist", &ownerA, "PATCH", QStringLiteral("stores?id=eq.") + storeA,
         compact(QJsonObject{{"default_provider_id", QUuid::createUuid().toString(QUuid::WithoutBraces)}}), 409, "23503"},
        {"another company's member linked to an own store", &ownerA, "POST", QStringLiteral("staff_in_stores"),
         compact(QJsonObject{{"staff_member_id", ownerRowB}, {"store_id", storeA}}), 409, "23503"},
        {"an own member linked to another company's store", &managerA, "POST", QStringLiteral("staff_in_stores"),
         compact(QJsonObject{{"staff_member_id", clerkRow}, {"store_id", storeB}}), 409, "23503"},
        {"another company's provider linked to an own store", &ownerA, "POST", QStringLiteral("providers_in_stores"),
         compact(QJsonObject{{"provider_id", providerB}, {"store_id", storeA}}), 409, "23503"},
        {"a second company for the owner", &ownerA, "POST", QStringLiteral("companies"),
         compact(QJsonObject{{"user_id", ownerA.id}, {"name", "Seconda"}}), 409, "23505"},
        {"a user edits their own name", &clerkA, "PATCH", clerk, R"({"name":"Chiara Rossi","has_joined":true})", 200, "1"},
        {"a user links themselves to an own store", &clerkA, "POST", QStringLiteral("staff_in_stores"),
         compact(QJsonObject{{"staff_member_id", clerkRow}, {"store_id", storeA}}), 201, "1"},
        {"a manager changes the company", &managerA, "PATCH", company, R"({"name":"Alfa Due"})", 200, "1"},
        {"a manager promotes a user", &managerA, "PATCH", clerk, R"({"system_role":"manager"})", 200, "1"},
        {"a manager deactivates a colleague", &managerA, "PATCH", clerk, R"({"is_active":false})", 200, "1"},
        {"a manager lowers their own role", &managerA, "PATCH", manager, R"({"system_role":"user"})", 200, "1"},
        {"the owner changes the company", &ownerA, "PATCH", company, R"({"name":"Alfa Tre"})", 200, "1"},
        {"the owner restores a manager", &ownerA, "PATCH", manager, R"({"system_role":"manager"})", 200, "1"},
        {"another owner changes the company", &ownerB, "PATCH", company, R"({"name":"Presa"})", 200, "0"},
        {"another owner deactivates a member", &ownerB, "PATCH", manager, R"({"is_active":false})", 200, "0"},
    };
    for (const Case &c : cases) {
        const Reply reply = callAs(*c.caller, c.method, c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
        if (c.status >= 400)
            EXPECT_EQ(reply.object().value("code").toString(), c.code) << c.what;
        else
            EXPECT_EQ(QString::number(reply.json().array().size()), c.code) << c.what;
    }
    const QJsonObject stored = callAs(ownerA, "GET", company).json().array().first().toObject();
    EXPECT_EQ(stored.value("name").toString(), QStringLiteral("Alfa Tre"));
    EXPECT_EQ(stored.value("user_id").toString(), ownerA.id);
}

TEST_F(CompanyRoles, TwoTenantsStayApart)
{
    struct Case {
        const TestUser *caller;
        QString path;
        QStringList names;
    };
    const Case cases[] = {
        {&clerkA, QStringLiteral("companies?select=name"), {"Alfa"}},
        {&ownerB, QStringLiteral("companies?select=name"), {"Beta"}},
        {&clerkA, QStringLiteral("stores?select=name"), {"Alfa Centro"}},
        {&ownerB, QStringLiteral("stores?select=name"), {"Beta Centro"}},
        {&ownerB, QStringLiteral("staff_members?select=name&order=name"), {"Bruno"}},
        {&managerA, QStringLiteral("staff_members?select=name&order=name"), {"Anna", "Chiara", "Marco"}},
        {&ownerB, QStringLiteral("staff_members?select=name&company_id=eq.") + companyA, {}},
        {&clerkA, QStringLiteral("providers?select=name"), {}},
        {&ownerB, QStringLiteral("providers?select=name"), {"Fornitore Beta"}},
    };
    for (const Case &c : cases) {
        QStringList names;
        const Reply reply = callAs(*c.caller, "GET", c.path);
        for (const QJsonValue row : reply.json().array())
            names.append(row.toObject().value("name").toString());
        EXPECT_EQ(names, c.names) << c.path.toStdString() << ": " << reply.body.constData();
    }
}

} // namespace
