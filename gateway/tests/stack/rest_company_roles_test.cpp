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
    // Rows are written in the order of their references: users first, then companies that hold a
    // user's id, then stores, providers, brands and staff that hold a company's id, and last the
    // model that holds a brand's id.
    void SetUp() override
    {
        RestStackTest::SetUp();
        // A skip in the base set-up returns only from the base's own function, so without this
        // check the rows below would still be sent.
        if (IsSkipped())
            return;
        ownerA = m_client->createUser(QStringLiteral("rolesownera"));
        managerA = m_client->createUser(QStringLiteral("rolesmanagera"));
        clerkA = m_client->createUser(QStringLiteral("rolesclerka"));
        ownerB = m_client->createUser(QStringLiteral("rolesownerb"));
        // The owner is named by user_id in the company row itself. The managers and users get
        // their share only through staff_members rows.
        companyA = add("companies", {{"user_id", ownerA.id}, {"name", "Alfa"}});
        companyB = add("companies", {{"user_id", ownerB.id}, {"name", "Beta"}});
        storeA = add("stores", {{"company_id", companyA}, {"name", "Alfa Centro"}, {"address", "Via Uno 1"}});
        storeB = add("stores", {{"company_id", companyB}, {"name", "Beta Centro"}, {"address", "Via Due 2"}});
        providerB = add("providers", {{"company_id", companyB}, {"name", "Fornitore Beta"}});
        // The owner has a staff row as well, which is why Anna appears when Alfa lists its
        // members. No test changes this row, so its id is dropped.
        add("staff_members",
            {{"company_id", companyA}, {"user_id", ownerA.id}, {"name", "Anna"}, {"system_role", "admin"}});
        managerRow =
            add("staff_members",
                {{"company_id", companyA}, {"user_id", managerA.id}, {"name", "Marco"}, {"system_role", "manager"}});
        // This row is the target both when the clerk acts on themselves and when the manager acts
        // on a colleague, so one row shows the difference the caller makes.
        clerkRow = add("staff_members",
                       {{"company_id", companyA}, {"user_id", clerkA.id}, {"name", "Chiara"}, {"system_role", "user"}});
        ownerRowB =
            add("staff_members",
                {{"company_id", companyB}, {"user_id", ownerB.id}, {"name", "Bruno"}, {"system_role", "admin"}});
        brandB = add("brands", {{"company_id", companyB}, {"name", "beta"}});
        // The name is a marker: it shares no text with Alfa's models, so a search for it as an
        // Alfa user can only hit if Beta's row leaks.
        modelB = add("models", {{"brand_id", brandB}, {"name", "segreto"}});
    }

    // Inserts one row with the service key and returns its id, read from the first element of the
    // returned array. A function that returns a value cannot use ASSERT, so a failed insert is
    // recorded, the id comes back empty and the test goes on.
    QString add(const char *table, const QJsonObject &row) const
    {
        const Reply reply = m_client->rest("POST", QString::fromLatin1(table), m_env->serviceKey, compact(row),
                                           {{"Prefer", "return=representation"}});
        EXPECT_EQ(reply.status, 201) << table << " " << reply.body.constData();
        return reply.json().array().first().toObject().value("id").toString();
    }

    // Sends a request under the caller's own access token. It asks for the changed rows back every
    // time, because a PATCH that reaches no row still answers 200 and only the empty array tells
    // it from a real change.
    Reply callAs(const TestUser &caller, const QByteArray &method, const QString &path,
                 const QByteArray &body = {}) const
    {
        return call(method, path, body, {{"Prefer", "return=representation"}}, caller.accessToken);
    }

    TestUser ownerA, managerA, clerkA, ownerB;
    // Ids are kept as text, ready for an eq. filter or a JSON body. managerRow, clerkRow and
    // ownerRowB are ids of staff_members rows, not of the users behind them, which are found in
    // managerA.id and the like.
    QString companyA, companyB, storeA, storeB, providerB, managerRow, clerkRow, ownerRowB, brandB, modelB;
};

// The cases share one set of rows and build on each other, so their order is part of the test.
// Every request by the clerk comes before the manager promotes them, as they would no longer be a
// plain user afterwards. The manager's last request lowers their own role, and only the owner can
// then restore it.
TEST_F(CompanyRoles, EachRoleMayDoExactlyItsShare)
{
    struct Case
    {
        const char *what;
        // Points at a member of the fixture, which outlives the array, so the tokens filled in by
        // SetUp are used without copies.
        const TestUser *caller;
        QByteArray method;
        QString path;
        QByteArray body;
        int status;
        // 42501 is PostgreSQL's insufficient privilege, 23503 a foreign key violation and 23505 a
        // unique violation. With status 200 the same field holds a row count, so "0" means the
        // request was accepted but reached no row.
        QString code; // of a refusal; for a success, the rows answered
    };
    // The filters pick a row by id, whoever asks. A member of the company who may not make the
    // change gets 403, while the owner of another company gets 200 and no rows, since the filter
    // matches nothing they can see.
    const QString company = QStringLiteral("companies?id=eq.") + companyA;
    const QString clerk = QStringLiteral("staff_members?id=eq.") + clerkRow;
    const QString manager = QStringLiteral("staff_members?id=eq.") + managerRow;
    // In order: refusals first, then the changes that are allowed.
    const Case cases[] = {
        {"a user changes the company", &clerkA, "PATCH", company, R"({"name":"Presa"})", 403, "42501"},
        {"a user deletes the company", &clerkA, "DELETE", company, {}, 403, "42501"},
        {"the owner deletes the company", &ownerA, "DELETE", company, {}, 403, "42501"},
        {"the owner gives the company away", &ownerA, "PATCH", company, compact(QJsonObject{{"user_id", managerA.id}}),
         403, "42501"},
        {"a user raises their own role", &clerkA, "PATCH", clerk, R"({"system_role":"admin"})", 403, "42501"},
        {"a user deactivates themselves", &clerkA, "PATCH", clerk, R"({"is_active":false})", 403, "42501"},
        {"a user deactivates a colleague", &clerkA, "PATCH", manager, R"({"is_active":false})", 403, "42501"},
        {"a user lowers a colleague's role", &clerkA, "PATCH", manager, R"({"system_role":"user"})", 403, "42501"},
        {"a user moves to another company", &clerkA, "PATCH", clerk, compact(QJsonObject{{"company_id", companyB}}),
         403, "42501"},
        {"a manager raises their own role", &managerA, "PATCH", manager, R"({"system_role":"admin"})", 403, "42501"},
        {"a manager deactivates themselves", &managerA, "PATCH", manager, R"({"is_active":false})", 403, "42501"},
        {"a store's provider from another company", &ownerA, "PATCH", QStringLiteral("stores?id=eq.") + storeA,
         compact(QJsonObject{{"default_provider_id", providerB}}), 409, "23503"},
        {"a store's provider that does not exist", &ownerA, "PATCH", QStringLiteral("stores?id=eq.") + storeA,
         compact(QJsonObject{{"default_provider_id", QUuid::createUuid().toString(QUuid::WithoutBraces)}}), 409,
         "23503"},
        {"another company's member linked to an own store", &ownerA, "POST", QStringLiteral("staff_in_stores"),
         compact(QJsonObject{{"staff_member_id", ownerRowB}, {"store_id", storeA}}), 409, "23503"},
        {"an own member linked to another company's store", &managerA, "POST", QStringLiteral("staff_in_stores"),
         compact(QJsonObject{{"staff_member_id", clerkRow}, {"store_id", storeB}}), 409, "23503"},
        {"another company's provider linked to an own store", &ownerA, "POST", QStringLiteral("providers_in_stores"),
         compact(QJsonObject{{"provider_id", providerB}, {"store_id", storeA}}), 409, "23503"},
        {"a second company for the owner", &ownerA, "POST", QStringLiteral("companies"),
         compact(QJsonObject{{"user_id", ownerA.id}, {"name", "Seconda"}}), 409, "23505"},
        {"a user edits their own name", &clerkA, "PATCH", clerk, R"({"name":"Chiara Rossi","has_joined":true})", 403,
         "42501"},
        {"a user links themselves to an own store", &clerkA, "POST", QStringLiteral("staff_in_stores"),
         compact(QJsonObject{{"staff_member_id", clerkRow}, {"store_id", storeA}}), 403, "42501"},
        {"a user marks themselves as joined", &clerkA, "PATCH", clerk, R"({"has_joined":true})", 200, "1"},
        {"a manager changes the company", &managerA, "PATCH", company, R"({"name":"Alfa Due"})", 200, "1"},
        {"a manager promotes a user", &managerA, "PATCH", clerk, R"({"system_role":"manager"})", 200, "1"},
        {"a manager deactivates a colleague", &managerA, "PATCH", clerk, R"({"is_active":false})", 200, "1"},
        {"a manager lowers their own role", &managerA, "PATCH", manager, R"({"system_role":"user"})", 200, "1"},
        {"the owner changes the company", &ownerA, "PATCH", company, R"({"name":"Alfa Tre"})", 200, "1"},
        {"the owner restores a manager", &ownerA, "PATCH", manager, R"({"system_role":"manager"})", 200, "1"},
        {"another owner changes the company", &ownerB, "PATCH", company, R"({"name":"Presa"})", 200, "0"},
        {"another owner deactivates a member", &ownerB, "PATCH", manager, R"({"is_active":false})", 200, "0"},
    };
    // A failed expectation does not stop the loop, so one wrong answer can make later cases fail
    // too. Read the first failure first.
    for (const Case &c : cases) {
        const Reply reply = callAs(*c.caller, c.method, c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
        // The code field is read in two ways here. A refusal of 403 compares it with the error
        // body's code, and a success of 200 compares it with the size of the returned array, so
        // one changed row gives "1".
        if (c.status >= 400)
            EXPECT_EQ(reply.object().value("code").toString(), c.code) << c.what;
        else
            EXPECT_EQ(QString::number(reply.json().array().size()), c.code) << c.what;
    }
    // Reads the company back after all cases. "Alfa Tre" was the last permitted name, so Beta's
    // later attempt to write "Presa" left nothing behind, and the unchanged user_id shows that the
    // refused transfer did not go through either.
    const QJsonObject stored = callAs(ownerA, "GET", company).json().array().first().toObject();
    EXPECT_EQ(stored.value("name").toString(), QStringLiteral("Alfa Tre"));
    EXPECT_EQ(stored.value("user_id").toString(), ownerA.id);
}

// Apart from the one case that names Alfa's id, the queries carry no company filter, so the
// difference between the answers comes from the caller's identity alone.
TEST_F(CompanyRoles, TwoTenantsStayApart)
{
    struct Case
    {
        const TestUser *caller;
        QString path;
        // Compared element by element, order included. The staff queries therefore sort by name,
        // while the other queries expect one row at most and need no order.
        QStringList names;
    };
    // Alfa has no provider in this test, so a row in the clerk's provider list could only be
    // Beta's. Asking for Alfa's staff by company id as Beta's owner gives an empty list rather
    // than an error.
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
        // Hides the names() function that the other tests call, but only inside this loop.
        QStringList names;
        const Reply reply = callAs(*c.caller, "GET", c.path);
        for (const QJsonValue row : reply.json().array())
            names.append(row.toObject().value("name").toString());
        EXPECT_EQ(names, c.names) << c.path.toStdString() << ": " << reply.body.constData();
    }
}

// The catalogue as the products screen and the model picker use it: upserts return the stored row with
// the composed name, the search text is a bound value whatever it holds, and no list reaches another
// company's brands or models although the model queries carry no company filter.
TEST_F(CompanyRoles, CatalogueIsTheCompanysOwnAndSearchTextIsBound)
{
    // With on_conflict=id a row whose id is already stored would be merged into it. The bodies
    // below carry no id, so each of them is expected to create a row and answer 201.
    const Headers upsert{{"Prefer", "return=representation,resolution=merge-duplicates"}};
    const Reply brand = call("POST", QStringLiteral("brands?on_conflict=id&select=*"),
                             compact(QJsonObject{{"company_id", companyA}, {"name", " APPLE "}, {"is_active", true}}),
                             upsert, clerkA.accessToken);
    // A fatal check, because the models below need this brand's id.
    ASSERT_EQ(brand.status, 201) << brand.body.constData();
    const QString brandId = brand.json().array().first().toObject().value("id").toString();
    // The name is stored trimmed and in lower case: " APPLE " comes back as "apple", and that form
    // goes into the composed model names.
    EXPECT_EQ(brand.json().array().first().toObject().value("name").toString(), QStringLiteral("apple"));
    // The last two names hold characters with a meaning elsewhere: an apostrophe closes an SQL
    // string, % and _ are wildcards of LIKE, and a comma or a bracket separates parts of a filter
    // list. They must come back unchanged behind "apple ".
    for (const char *name : {"iphone 15", "iphone 15 pro", "o'reilly 100%", "a_b,c)"}) {
        const Reply model = call("POST", QStringLiteral("models?on_conflict=id&select=*"),
                                 compact(QJsonObject{{"brand_id", brandId}, {"name", name}, {"is_active", true}}),
                                 upsert, clerkA.accessToken);
        ASSERT_EQ(model.status, 201) << model.body.constData();
        EXPECT_EQ(model.json().array().first().toObject().value("name_with_brand").toString(),
                  QStringLiteral("apple ") + QString::fromUtf8(name));
    }

    struct Case
    {
        const TestUser *caller;
        QString search; // as the picker sends it, between two '%'
        QStringList names;
    };
    // "IPHONE" finds the lower-case names because ilike ignores case. The text with "or true"
    // would list rows if it were pasted into the SQL, but as a value it matches no name. An empty
    // search becomes "%%", which matches every model the caller can see: four for Alfa, one for
    // Beta.
    const Case cases[] = {
        {&clerkA, QStringLiteral("IPHONE"), {"apple iphone 15", "apple iphone 15 pro"}},
        {&clerkA, QStringLiteral("o'reilly"), {"apple o'reilly 100%"}},
        {&clerkA, QStringLiteral("a_b,c)"), {"apple a_b,c)"}},
        {&clerkA, QStringLiteral("') or true --"), {}},
        {&clerkA, QStringLiteral("segreto"), {}},
        {&clerkA, QString(), {"apple a_b,c)", "apple iphone 15", "apple iphone 15 pro", "apple o'reilly 100%"}},
        {&ownerB, QString(), {"beta segreto"}},
    };
    for (const Case &c : cases) {
        // The pattern goes through enc() with both wildcards, since a bare % in a URL starts an
        // escape sequence. The fixed order makes the list comparable, and the limit of 10 is above
        // the four models of Alfa.
        const QString path =
            QStringLiteral("models?select=name_with_brand&is_active=eq.true&limit=10&order=name_with_brand"
                           "&name_with_brand=ilike.") +
            enc(u'%' + c.search + u'%');
        const Reply reply = callAs(*c.caller, "GET", path);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        EXPECT_EQ(names(reply.json().array(), QStringLiteral("name_with_brand")), joined(c.names))
            << c.search.toStdString();
    }
    // Each side asks for the other's brand by its exact id, so knowing an id is not enough to read
    // the row.
    EXPECT_TRUE(callAs(clerkA, "GET", QStringLiteral("brands?select=name&id=eq.") + brandB).json().array().isEmpty());
    EXPECT_TRUE(callAs(ownerB, "GET", QStringLiteral("brands?select=name&id=eq.") + brandId).json().array().isEmpty());
    const Reply intruder = callAs(ownerB, "POST", QStringLiteral("models"),
                                  compact(QJsonObject{{"brand_id", brandId}, {"name", "intruso"}}));
    EXPECT_EQ(intruder.status, 409) << intruder.body.constData();
    EXPECT_EQ(intruder.object().value("code").toString(), QStringLiteral("23503"));
    EXPECT_TRUE(callAs(clerkA, "PATCH", QStringLiteral("models?id=eq.") + modelB, R"({"is_active":false})")
                    .json()
                    .array()
                    .isEmpty());
}

// The saves that replace links run as one call: refused whole when one link is wrong, the old links kept.
TEST_F(CompanyRoles, LinkSavesAreAllOrNothing)
{
    // A second store of Alfa's own, which the refused saves below send next to Beta's store. If
    // such a save were half applied, the links would change from storeA to storeA2 and the
    // comparison would show it.
    const QString storeA2 = add("stores", {{"company_id", companyA}, {"name", "Alfa Nord"}, {"address", "Via Tre 3"}});
    // A plain user may create a provider. The function answers with one object, not an array, and
    // the provider starts out linked to storeA alone, which is the state the refused calls must
    // preserve.
    const Reply provider = callAs(
        clerkA, "POST", QStringLiteral("rpc/save_provider"),
        compact(QJsonObject{
            {"provider", QJsonObject{{"company_id", companyA}, {"name", "TIM"}, {"roles", QJsonArray{"mobile"}}}},
            {"store_ids", QJsonArray{storeA}},
            {"locations", QJsonArray{QJsonObject{{"name", "Sede"}, {"address", "Via Uno"}}}}}));
    ASSERT_EQ(provider.status, 200) << provider.body.constData();
    const QJsonObject saved = provider.object();
    const QString providerA = saved.value("id").toString();
    EXPECT_EQ(saved.value("provider_locations").toArray().size(), 1);

    // Returns the store ids linked to one provider or member, depending on the table and column
    // passed in. It reads as Alfa's owner, whoever made the call under test, and sorts by store_id
    // so that two lists can be compared directly.
    const auto linksOf = [&](const QString &table, const QString &column, const QString &id) {
        QStringList stores;
        const Reply reply =
            callAs(ownerA, "GET", table + QStringLiteral("?select=store_id&order=store_id&") + column + "=eq." + id);
        for (const QJsonValue row : reply.json().array())
            stores.append(row.toObject().value("store_id").toString());
        return stores;
    };
    struct Case
    {
        const char *what;
        // Null stands for a request without a signed-in user.
        const TestUser *caller;
        QString function;
        QJsonObject body;
        int status;
        // Left empty where only the status is checked, as in the 404 and 401 cases.
        QString code;
    };
    // The first case mixes a valid provider with a foreign one, so the valid half must not be
    // applied. The calls by Beta's owner and without sign-in send an empty provider list, which
    // would unlink storeA if it ran. Beta's provider answers 404 because it is the row to be
    // saved, not a link inside the save.
    const Case cases[] = {
        {"another company's provider among a store's",
         &ownerA,
         QStringLiteral("sync_store_providers"),
         {{"store_id", storeA}, {"provider_ids", QJsonArray{providerA, providerB}}},
         409,
         "23503"},
        {"a store of another company",
         &ownerB,
         QStringLiteral("sync_store_providers"),
         {{"store_id", storeA}, {"provider_ids", QJsonArray{}}},
         409,
         "23503"},
        {"a provider's stores with one of another company",
         &ownerA,
         QStringLiteral("save_provider"),
         {{"provider", QJsonObject{{"id", providerA}, {"name", "Preso"}}}, {"store_ids", QJsonArray{storeA2, storeB}}},
         409,
         "23503"},
        {"another company's provider",
         &ownerA,
         QStringLiteral("save_provider"),
         {{"provider", QJsonObject{{"id", providerB}, {"name", "Preso"}}}},
         404,
         {}},
        {"a member's stores with one of another company",
         &managerA,
         QStringLiteral("save_staff_with_stores"),
         {{"member", QJsonObject{{"id", clerkRow}, {"name", "Persa"}}}, {"store_ids", QJsonArray{storeA2, storeB}}},
         409,
         "23503"},
        {"a user raising their own role",
         &clerkA,
         QStringLiteral("save_staff_with_stores"),
         {{"member", QJsonObject{{"id", clerkRow}, {"system_role", "admin"}}}, {"store_ids", QJsonArray{storeA2}}},
         403,
         "42501"},
        {"signed out",
         nullptr,
         QStringLiteral("sync_store_providers"),
         {{"store_id", storeA}, {"provider_ids", QJsonArray{}}},
         401,
         {}},
    };
    const QStringList before{storeA};
    for (const Case &c : cases) {
        // The signed-out case sends the publishable key in place of a user's token, so it reaches
        // the gateway as a known client without a user.
        const Reply reply =
            c.caller ? callAs(*c.caller, "POST", QStringLiteral("rpc/") + c.function, compact(c.body))
                     : call("POST", QStringLiteral("rpc/") + c.function, compact(c.body), {}, m_env->publishableKey);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
        if (!c.code.isEmpty()) {
            EXPECT_EQ(reply.object().value("code").toString(), c.code) << c.what;
        }
        // Checked after each case, not once at the end, so that a failure names the call that
        // changed the links.
        EXPECT_EQ(linksOf(QStringLiteral("providers_in_stores"), QStringLiteral("provider_id"), providerA), before)
            << c.what;
    }
    // The clerk had no store links before the loop, so even one here would come from a refused
    // save that kept its valid store.
    EXPECT_TRUE(linksOf(QStringLiteral("staff_in_stores"), QStringLiteral("staff_member_id"), clerkRow).isEmpty());
    // The refused saves sent the name "Preso" along with the links, so the old name shows that the
    // provider's own fields were rolled back too.
    EXPECT_EQ(callAs(ownerA, "GET", QStringLiteral("providers?select=name&id=eq.") + providerA)
                  .json()
                  .array()
                  .first()
                  .toObject()
                  .value("name")
                  .toString(),
              QStringLiteral("TIM"));

    // The same function that refused storeA2 with storeB accepts two stores of the manager's own
    // company, so the refusal came from the foreign store.
    const Reply member = callAs(managerA, "POST", QStringLiteral("rpc/save_staff_with_stores"),
                                compact(QJsonObject{{"member", QJsonObject{{"id", clerkRow}, {"name", "Chiara"}}},
                                                    {"store_ids", QJsonArray{storeA, storeA2}}}));
    ASSERT_EQ(member.status, 200) << member.body.constData();
    EXPECT_EQ(member.object().value("store_assignments").toArray().size(), 2);
    // An empty list is a valid request to remove every provider from the store. The same body was
    // refused for Beta's owner and for the signed-out caller.
    EXPECT_EQ(callAs(ownerA, "POST", QStringLiteral("rpc/sync_store_providers"),
                     compact(QJsonObject{{"store_id", storeA}, {"provider_ids", QJsonArray{}}}))
                  .status,
              204);
    EXPECT_TRUE(linksOf(QStringLiteral("providers_in_stores"), QStringLiteral("provider_id"), providerA).isEmpty());

    // The register's upsert of one link names the pair as its conflict target and adds no second row.
    const Headers ignore{{"Prefer", "return=representation,resolution=ignore-duplicates"}};
    // The member save above has already linked the clerk to storeA, so this pair exists. The
    // answer is still 201, and the count stays at the two links from that save.
    const Reply again =
        call("POST", QStringLiteral("staff_in_stores?on_conflict=staff_member_id,store_id"),
             compact(QJsonObject{{"staff_member_id", clerkRow}, {"store_id", storeA}}), ignore, ownerA.accessToken);
    EXPECT_EQ(again.status, 201) << again.body.constData();
    EXPECT_EQ(linksOf(QStringLiteral("staff_in_stores"), QStringLiteral("staff_member_id"), clerkRow).size(), 2);
}

} // namespace
