// Who writes staff rows and store links: the company's owner, admins and managers; a plain user marks only
// their own row as joined; a new owner adds their own first row and link; an invitation reaches only members
// who have not joined and never moves a member to another account.
#include "rest_test_support.h"

#include <algorithm>

using namespace korvan::gateway::testing;

namespace {

// One write, by whom, and its answer.
struct Case
{
    // Printed with each failed check, since one loop runs all the cases.
    const char *what;
    // Points into the fixture, which owns the user and outlives the list of cases.
    const TestUser *caller;
    QByteArray method;
    QString path; // under the gateway: REST under "rest/v1/", a function under "functions/v1/"
    // An empty object means that the request is sent without a body.
    QJsonObject body;
    int status;
    int rows = -1; // rows a REST write answered, when it is checked
};

// A path that filters by id. A row the caller may not reach simply does not match, so the write
// answers 200 with no rows instead of an error.
QString staffRow(const QString &id)
{
    return QStringLiteral("rest/v1/staff_members?id=eq.") + id;
}

const QString kLinks = QStringLiteral("rest/v1/staff_in_stores");
const QString kSyncStaff = QStringLiteral("rest/v1/rpc/sync_store_staff");
const QString kSaveStaff = QStringLiteral("rest/v1/rpc/save_staff_with_stores");
// expectCases recognises an invitation by comparing the path with this constant, so invitation
// cases have to use it unchanged.
const QString kInvite = QStringLiteral("functions/v1/invite_staff");

// Alfa: its owner (admin row), an admin, a manager and a user, all joined and working in Roma; a user who has
// not joined yet (newcomer); an invited colleague tied to an account, not joined yet (pending); a member with
// no account (unlinked); a second store, Nord. Beta: another owner. Gamma: a new owner half-way through
// onboarding, with a company and a store but no staff row yet.
class StaffRoles : public ::testing::Test
{
protected:
    // Runs before each test and builds the three companies afresh. Members and the second store
    // come after the company because their rows carry its id.
    void SetUp() override
    {
        KORVAN_USE_STACK(stack);
        m_env = stack;
        m_admin.emplace(stack);
        alfa = m_admin->createTenant(QStringLiteral("staffalfa"));
        // The tenant already comes with a staff row for its owner, so that row is reused here
        // instead of adding a second one.
        owner = TestMember{alfa.user, alfa.staffId};
        adminA = m_admin->createMember(alfa, QStringLiteral("admin"));
        manager = m_admin->createMember(alfa, QStringLiteral("manager"));
        clerk = m_admin->createMember(alfa, QStringLiteral("user"));
        // Made the same way as pending, but kept apart: the test lets newcomer mark themselves as
        // joined, while pending must stay unjoined to be invited again.
        newcomer = m_admin->createMember(alfa, QStringLiteral("user"), false);
        pending = m_admin->createMember(alfa, QStringLiteral("user"), false);
        // Inserted directly and without a user_id, which is what makes this a member with no
        // account.
        unlinked =
            idOf(m_admin->insert(QStringLiteral("staff_members"),
                                 {{"company_id", alfa.companyId}, {"name", "Ugo"}, {"email", uniqueEmail("ugo")}}));
        nord = idOf(m_admin->insert(QStringLiteral("stores"),
                                    {{"company_id", alfa.companyId}, {"name", "Nord"}, {"address", "Via Nord 1"}}));
        beta = m_admin->createTenant(QStringLiteral("staffbeta"));
        gammaOwner = m_admin->createSignedInUser(QStringLiteral("staffgamma"));
        // Gamma's rows are written with the new owner's own token, not by the admin, so the set-up
        // goes through the same rules as real onboarding.
        gammaCompany = ownInsert(gammaOwner, "companies", {{"user_id", gammaOwner.id}, {"name", "Gamma"}});
        gammaStore =
            ownInsert(gammaOwner, "stores", {{"company_id", gammaCompany}, {"name", "Centro"}, {"address", "Via Uno"}});
    }

    static QString idOf(const QJsonObject &row) { return row.value(QStringLiteral("id")).toString(); }

    // Inserts one row as the caller and returns its id. It relies on the Prefer header set in
    // callAs, which makes the answer an array of the inserted rows.
    QString ownInsert(const TestUser &caller, const char *table, const QJsonObject &row) const
    {
        const Reply reply = callAs(caller, "POST", QStringLiteral("rest/v1/") + QLatin1String(table), row);
        EXPECT_EQ(reply.status, 201) << table << ": " << reply.body.constData();
        return idOf(reply.json().array().first().toObject());
    }

    // Runs the cases in the order given, so a later one may build on an earlier one. A failed
    // check does not stop the loop.
    void expectCases(const std::vector<Case> &cases) const
    {
        for (const Case &c : cases) {
            const Reply reply = callAs(*c.caller, c.method, c.path, c.body);
            EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
            // Zero is a real expectation: the request was accepted but reached no row. Only a
            // negative number skips the check.
            if (c.rows >= 0) {
                EXPECT_EQ(reply.json().array().size(), c.rows) << c.what;
            }
            // 42501 is PostgreSQL's code for insufficient privilege, so the refusal must come from
            // the database's own rules and not from some other failure with the same status.
            if (c.status == 403 && c.path.startsWith(u"rest/")) {
                EXPECT_EQ(reply.object().value("code").toString(), QStringLiteral("42501")) << c.what;
            }
            // Functions report a refusal as text under "error", unlike REST answers with their
            // code. Both 403 and 409 must explain themselves.
            if (c.status >= 400 && c.path == kInvite) {
                EXPECT_FALSE(reply.object().value("error").toString().isEmpty()) << c.what;
            }
        }
    }

    // Sends one request as the given user: the publishable key names the project, the bearer token
    // the person. The Prefer header makes writes return their rows, which the row counts depend
    // on.
    Reply callAs(const TestUser &caller, const QByteArray &method, const QString &path,
                 const QJsonObject &body = {}) const
    {
        const Headers headers{{"apikey", m_env->publishableKey},
                              {"Authorization", "Bearer " + caller.accessToken},
                              {"Content-Type", "application/json"},
                              {"Prefer", "return=representation"}};
        return send(method, m_env->url + u'/' + path, headers, body.isEmpty() ? QByteArray() : compact(body));
    }

    // Every staff row and store link of Alfa as stored, in a fixed order.
    [[nodiscard]] QStringList alfaAsStored() const
    {
        // Read through the admin, so that a change shows even in rows the callers cannot see.
        // Links are found by store, which is why both of Alfa's stores are asked.
        QStringList rows;
        const auto add = [&](const QJsonArray &found) {
            for (const QJsonValue &row : found)
                rows.append(QString::fromUtf8(compact(row.toObject())));
        };
        add(m_admin->select(QStringLiteral("staff_members"), QStringLiteral("company_id"), alfa.companyId));
        for (const QString &store : {alfa.storeId, nord})
            add(m_admin->select(QStringLiteral("staff_in_stores"), QStringLiteral("store_id"), store));
        // The reads ask for no order, so sorting keeps two equal states equal when compared.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The row has to exist, because first() needs an element.
    [[nodiscard]] QJsonObject stored(const QString &row) const
    {
        return m_admin->select(QStringLiteral("staff_members"), QStringLiteral("id"), row).first().toObject();
    }

    // Optional because neither value exists until SetUp has found a running stack.
    std::optional<StackFacts> m_env;
    std::optional<StackAdmin> m_admin;
    TestTenant alfa, beta;
    TestMember owner, adminA, manager, clerk, newcomer, pending;
    QString unlinked, nord, gammaCompany, gammaStore;
    TestUser gammaOwner;
};

TEST_F(StaffRoles, OnlyManagersWriteStaffAndNothingRefusedIsStored)
{
    // Used in all the refused cases that try to place a new address, so one count at the end
    // covers them together.
    const QString takerEmail = uniqueEmail("taker");
    const QString inviteEmail = uniqueEmail("newaddress");
    const QJsonObject rename{{"name", "Preso"}, {"phone_number", "000"}, {"job_title", "Nessuno"}};
    // Refusals take three forms: 403 where the caller's role forbids the write, 409 where the
    // member or store does not allow it, and 200 with 0 rows where the filter matches nothing the
    // caller may change.
    const std::vector<Case> refused = {
        {"a user rewrites the owner's e-mail",
         &clerk.user,
         "PATCH",
         staffRow(owner.staffId),
         {{"email", takerEmail}},
         403},
        {"a user rewrites a colleague's name, phone and job title", &clerk.user, "PATCH", staffRow(manager.staffId),
         rename, 403},
        {"a user calls themselves Titolare",
         &clerk.user,
         "PATCH",
         staffRow(clerk.staffId),
         {{"job_title", "Titolare"}},
         403},
        {"a user renames themselves",
         &clerk.user,
         "PATCH",
         staffRow(clerk.staffId),
         {{"name", "Chiara R"}, {"has_joined", true}},
         403},
        {"a user says they never joined", &clerk.user, "PATCH", staffRow(clerk.staffId), {{"has_joined", false}}, 403},
        {"a user marks a colleague as joined",
         &clerk.user,
         "PATCH",
         staffRow(newcomer.staffId),
         {{"has_joined", true}},
         403},
        {"a user links themselves to a store",
         &clerk.user,
         "POST",
         kLinks,
         {{"staff_member_id", clerk.staffId}, {"store_id", nord}},
         403},
        {"a user adds themselves to a store's staff",
         &clerk.user,
         "POST",
         kSyncStaff,
         {{"store_id", nord}, {"staff_member_ids", QJsonArray{clerk.staffId}}},
         403},
        {"a user removes their colleagues from a store",
         &clerk.user,
         "POST",
         kSyncStaff,
         {{"store_id", alfa.storeId}, {"staff_member_ids", QJsonArray{clerk.staffId}}},
         403},
        {"a user deletes a colleague's store link",
         &clerk.user,
         "DELETE",
         kLinks + QStringLiteral("?staff_member_id=eq.") + manager.staffId,
         {},
         200,
         0},
        {"a user saves a colleague through the staff form's call",
         &clerk.user,
         "POST",
         kSaveStaff,
         {{"member", QJsonObject{{"id", owner.staffId}, {"email", takerEmail}}}, {"store_ids", QJsonArray{}}},
         403},
        {"a user adds a member",
         &clerk.user,
         "POST",
         QStringLiteral("rest/v1/staff_members"),
         {{"company_id", alfa.companyId}, {"name", "Intruso"}},
         403},
        {"a manager invites a new address onto the owner's row",
         &manager.user,
         "POST",
         kInvite,
         {{"id", owner.staffId}, {"email", takerEmail}, {"system_role", "admin"}},
         409},
        {"an admin invites a new address onto a colleague who has joined",
         &adminA.user,
         "POST",
         kInvite,
         {{"id", clerk.staffId}, {"email", takerEmail}, {"system_role", "user"}},
         409},
        {"a manager invites a new address onto an invited colleague's account",
         &manager.user,
         "POST",
         kInvite,
         {{"id", pending.staffId}, {"email", takerEmail}, {"system_role", "user"}},
         409},
        {"a manager invites, without id, the address of a colleague who has joined",
         &manager.user,
         "POST",
         kInvite,
         {{"email", clerk.user.email}, {"system_role", "user"}},
         409},
        {"a user invites", &clerk.user, "POST", kInvite, {{"id", unlinked}, {"email", takerEmail}}, 403},
        {"another company's owner renames a member",
         &beta.user,
         "PATCH",
         staffRow(owner.staffId),
         {{"name", "Preso"}},
         200,
         0},
        {"another company's owner links a member into their store",
         &beta.user,
         "POST",
         kLinks,
         {{"staff_member_id", owner.staffId}, {"store_id", beta.storeId}},
         409},
        {"another company's owner empties a store",
         &beta.user,
         "POST",
         kSyncStaff,
         {{"store_id", alfa.storeId}, {"staff_member_ids", QJsonArray{}}},
         409},
    };
    // The snapshots before and after catch a write that was stored although its answer looked like
    // a refusal.
    const QStringList before = alfaAsStored();
    expectCases(refused);
    EXPECT_EQ(alfaAsStored(), before);
    // A refused invitation must not send its mail either.
    EXPECT_EQ(messageCountTo(*m_env, takerEmail), 0);

    // The six members who work in Roma. Passing exactly this list saves the store without changing
    // its staff, which is why a plain user may do it.
    const QJsonArray roma{owner.staffId, adminA.staffId,   manager.staffId,
                          clerk.staffId, newcomer.staffId, pending.staffId};
    // The order matters here: the clerk is linked to Nord and the next case empties Nord again, so
    // the check further down finds no links there.
    const std::vector<Case> allowed = {
        {"a user marks themselves as joined",
         &newcomer.user,
         "PATCH",
         staffRow(newcomer.staffId),
         {{"has_joined", true}},
         200,
         1},
        {"a user saves a store's providers with its staff as they are",
         &clerk.user,
         "POST",
         QStringLiteral("rest/v1/rpc/sync_store_links"),
         {{"store_id", alfa.storeId}, {"provider_ids", QJsonArray{}}, {"staff_member_ids", roma}},
         204},
        {"an admin calls a colleague Titolare",
         &adminA.user,
         "PATCH",
         staffRow(clerk.staffId),
         {{"job_title", "Titolare"}},
         200,
         1},
        {"a manager renames a colleague",
         &manager.user,
         "PATCH",
         staffRow(clerk.staffId),
         {{"name", "Chiara Rossi"}},
         200,
         1},
        {"a manager links a colleague to a store",
         &manager.user,
         "POST",
         kLinks,
         {{"staff_member_id", clerk.staffId}, {"store_id", nord}},
         201,
         1},
        {"a manager takes a colleague off a store",
         &manager.user,
         "POST",
         kSyncStaff,
         {{"store_id", nord}, {"staff_member_ids", QJsonArray{}}},
         204},
        {"a manager invites an invited colleague again",
         &manager.user,
         "POST",
         kInvite,
         {{"id", pending.staffId}, {"email", pending.user.email}, {"system_role", "user"}},
         200},
        {"a manager invites a member who has no account",
         &manager.user,
         "POST",
         kInvite,
         {{"id", unlinked}, {"email", inviteEmail}, {"system_role", "user"}},
         200},
        {"a new owner adds their own admin row",
         &gammaOwner,
         "POST",
         QStringLiteral("rest/v1/staff_members"),
         {{"company_id", gammaCompany}, {"user_id", gammaOwner.id}, {"name", "Gino"}, {"system_role", "admin"}},
         201,
         1},
    };
    expectCases(allowed);

    EXPECT_TRUE(stored(newcomer.staffId).value("has_joined").toBool());
    EXPECT_EQ(stored(clerk.staffId).value("job_title").toString(), QStringLiteral("Titolare"));
    // All six links are still there after the clerk's save.
    EXPECT_EQ(m_admin->select(QStringLiteral("staff_in_stores"), QStringLiteral("store_id"), alfa.storeId).size(),
              roma.size());
    EXPECT_TRUE(m_admin->select(QStringLiteral("staff_in_stores"), QStringLiteral("store_id"), nord).isEmpty());
    // Inviting again must leave the row tied to the same account.
    EXPECT_EQ(stored(pending.staffId).value("user_id").toString(), pending.user.id);
    const QJsonObject invited = stored(unlinked);
    EXPECT_EQ(invited.value("email").toString(), inviteEmail);
    // The member had no account before, so a user_id shows that the invitation gave them one.
    EXPECT_FALSE(invited.value("user_id").toString().isEmpty());
    EXPECT_EQ(messageCountTo(*m_env, inviteEmail), 1);

    // Onboarding's last step links the new owner's row to the first store.
    const QJsonArray gammaStaff =
        m_admin->select(QStringLiteral("staff_members"), QStringLiteral("company_id"), gammaCompany);
    // Gamma had no staff row until the last case above added it. Stop here if it is missing, since
    // the link needs its id.
    ASSERT_EQ(gammaStaff.size(), 1);
    const QJsonObject link{{"staff_member_id", idOf(gammaStaff.first().toObject())}, {"store_id", gammaStore}};
    EXPECT_EQ(callAs(gammaOwner, "POST", kLinks, link).status, 201);
}

} // namespace
