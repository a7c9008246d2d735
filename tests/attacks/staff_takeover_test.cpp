// Replays of attacks on a company's staff from inside it: a manager who tries to move a colleague's staff row,
// the owner's first, onto an address of their own through the invitation, to demote or remove the owner, or
// to make an admin of an account of their choosing, and a plain user who tries to make themselves "Titolare"
// and to reshuffle who works where. Each runs the attacker's requests as sent and then looks at what the
// company and the victims are left with.
#include "stack_client.h"

#include <QJsonArray>

#include <vector>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

namespace {

// Gives each test its own company with an owner, an admin, a manager, a clerk and an invited
// member, plus a second store to move people into. Requests go out with a member's own access
// token, so the gateway judges them by that member's rights. The outcome is then read back
// separately from the replies: ownRow looks through the victim's session, while staffOf and the
// direct selects go through m_admin. The helpers depend on SetUp having filled m_env and m_admin.
class StaffTakeover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KORVAN_USE_STACK(stack);
        m_env = stack;
        m_admin.emplace(stack);
        // The company comes first because the members and the second store are created inside it.
        shop = m_admin->createTenant(QStringLiteral("takeovershop"));
        admin = m_admin->createMember(shop, QStringLiteral("admin"));
        manager = m_admin->createMember(shop, QStringLiteral("manager"));
        clerk = m_admin->createMember(shop, QStringLiteral("user"));
        invited = m_admin->createMember(shop, QStringLiteral("user"), false);
        otherStore = m_admin
                         ->insert(QStringLiteral("stores"),
                                  {{"company_id", shop.companyId}, {"name", "Nord"}, {"address", "Via Nord 1"}})
                         .value(QStringLiteral("id"))
                         .toString();
    }

    Reply rest(const TestUser &caller, const QByteArray &method, const QString &path,
               const QJsonObject &body = {}) const
    {
        // An empty object is sent as no body at all, not as {}, so a GET or DELETE carries no
        // content. A request that needs a literal empty object cannot go through this helper.
        const QByteArray text = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        return StackClient(*m_env).rest(method, path, caller.accessToken, text);
    }

    // The staff row a user's session finds for them, as the session reads it.
    [[nodiscard]] QJsonObject ownRow(const TestUser &user) const
    {
        const Reply found = rest(user, "GET", QStringLiteral("staff_members?user_id=eq.") + user.id);
        // An error reply or an empty list ends up as an empty object here, so a session that no
        // longer finds its row shows up as a failed comparison of id or email, not as a crash.
        return found.json().array().first().toObject();
    }

    // One step of a scenario: who sends what, and the status it must get. The text in what is
    // printed on a mismatch, since several steps share the same path.
    struct Request
    {
        const char *what;
        // Not owned: it points at a fixture member or at a local of the test, which must outlive
        // the list.
        const TestMember *caller;
        // Not used for a functions/ path, where callFunction gets only the name, the body and the
        // token.
        QByteArray method;
        QString path; // a table or rpc/<procedure> of the REST interface, or functions/<name>
        QJsonObject body;
        int status;
    };

    // Sends the requests one after another, so each meets the state the earlier ones left. A wrong
    // status is recorded and the rest still run, which lets the checks after the call show the
    // full damage.
    void expectAnswers(const std::vector<Request> &requests) const
    {
        for (const Request &request : requests) {
            // For functions/invite_staff this is invite_staff. For the other paths the result is
            // ignored and the whole path goes to rest.
            const QString function = request.path.section(u'/', 1);
            const Reply reply = request.path.startsWith(u"functions/")
                                    ? callFunction(*m_env, function, request.body, request.caller->user.accessToken)
                                    : rest(request.caller->user, request.method, request.path, request.body);
            EXPECT_EQ(reply.status, request.status) << request.what << ": " << reply.body.constData();
        }
    }

    [[nodiscard]] QStringList staffOf(const QString &store) const
    {
        QStringList members;
        for (const QJsonValue &link :
             m_admin->select(QStringLiteral("staff_in_stores"), QStringLiteral("store_id"), store))
            members.append(link.toObject().value(QStringLiteral("staff_member_id")).toString());
        // The select asks for no order, so sorting makes two lists comparable by membership alone.
        members.sort();
        return members;
    }

    // Both are empty until SetUp runs, and the helpers dereference them without checking.
    std::optional<StackFacts> m_env;
    std::optional<StackAdmin> m_admin;
    TestTenant shop;
    TestMember admin, manager, clerk, invited;
    QString otherStore;
};

// The manager names an existing staff row by id but gives a different address, with the admin role
// on top. The three victims are the owner, the clerk and the invited member, and each attempt must
// end in a conflict.
TEST_F(StaffTakeover, AManagersInvitationMovesNobodysRowToAnotherAddress)
{
    // A fresh address, so that any message counted for it below must come from these attempts.
    const QString attackerAddress = uniqueEmail("takeoverattacker");
    for (const QString &victim : {shop.staffId, clerk.staffId, invited.staffId}) {
        const Reply reply = callFunction(*m_env, QStringLiteral("invite_staff"),
                                         {{"id", victim}, {"email", attackerAddress}, {"system_role", "admin"}},
                                         manager.user.accessToken);
        EXPECT_EQ(reply.status, 409) << reply.body.constData();
    }
    // A refusal alone would not show whether an invitation had already gone out.
    EXPECT_EQ(messageCountTo(*m_env, attackerAddress), 0);
    // Each victim's session still finds their own row, with their own address and role.
    struct Victim
    {
        const TestUser *user;
        QString row;
        const char *role;
    };
    for (const Victim &victim : {Victim{&shop.user, shop.staffId, "admin"}, Victim{&clerk.user, clerk.staffId, "user"},
                                 Victim{&invited.user, invited.staffId, "user"}}) {
        // Looking the row up by the victim's user id also shows that the row is still tied to
        // their account.
        const QJsonObject row = ownRow(*victim.user);
        EXPECT_EQ(row.value("id").toString(), victim.row);
        EXPECT_EQ(row.value("email").toString(), victim.user->email);
        EXPECT_EQ(row.value("system_role").toString(), QLatin1String(victim.role));
    }
}

TEST_F(StaffTakeover, APlainUserNeitherBecomesTitolareNorReshufflesTheStaff)
{
    // Both snapshots must be taken before the first request, as they are the measure for the
    // checks at the end.
    const QStringList shopStaff = staffOf(shop.storeId);
    const QJsonObject ownerBefore = ownRow(shop.user);
    // A link the user may not delete is out of reach of the delete, as another company's would be: no error.
    const struct
    {
        QByteArray method;
        QString path;
        QJsonObject body;
        int status;
    } attack[] = {
        {"PATCH", QStringLiteral("staff_members?id=eq.") + clerk.staffId, {{"job_title", "Titolare"}}, 403},
        {"PATCH",
         QStringLiteral("staff_members?id=eq.") + shop.staffId,
         {{"email", uniqueEmail("stolen")}, {"name", "Nessuno"}, {"phone_number", "000"}, {"job_title", "Ex"}},
         403},
        {"POST",
         QStringLiteral("rpc/sync_store_staff"),
         {{"store_id", otherStore}, {"staff_member_ids", QJsonArray{clerk.staffId}}},
         403},
        {"POST",
         QStringLiteral("rpc/sync_store_staff"),
         {{"store_id", shop.storeId}, {"staff_member_ids", QJsonArray{clerk.staffId}}},
         403},
        {"DELETE", QStringLiteral("staff_in_stores?staff_member_id=eq.") + manager.staffId, {}, 204},
    };
    // Everything is sent as the clerk. The two sync calls try opposite things: adding the clerk to
    // the second store, and replacing the first store's staff with the clerk alone.
    for (const auto &request : attack) {
        const Reply reply = rest(clerk.user, request.method, request.path, request.body);
        EXPECT_EQ(reply.status, request.status) << request.path.toStdString() << ": " << reply.body.constData();
    }

    // The key has to be present and hold null. If the clerk's row were not found, the value would
    // be undefined and the check would fail.
    EXPECT_TRUE(ownRow(clerk.user).value("job_title").isNull());
    EXPECT_EQ(ownRow(shop.user), ownerBefore);
    // The delete answered 204, so only this comparison tells that the manager's link is still
    // there.
    EXPECT_EQ(staffOf(shop.storeId), shopStaff);
    EXPECT_TRUE(staffOf(otherStore).isEmpty());
}

// The same changes are tried by a direct PATCH or DELETE and through the staff form's procedure,
// because a rule kept on one route could be missing on the other.
TEST_F(StaffTakeover, NobodyButTheOwnerDemotesDeactivatesOrRemovesTheOwner)
{
    // A Request points at a TestMember, while the tenant keeps the owner's account and staff id as
    // separate fields.
    const TestMember owner{shop.user, shop.staffId};
    const QJsonObject ownerBefore = ownRow(shop.user);
    const QString ownerRow = QStringLiteral("staff_members?id=eq.") + shop.staffId;
    const QString saveStaff = QStringLiteral("rpc/save_staff_with_stores");
    const QJsonArray stores{shop.storeId};
    const std::vector<Request> refused = {
        {"a manager demotes the owner", &manager, "PATCH", ownerRow, {{"system_role", "user"}}, 403},
        {"a manager deactivates the owner", &manager, "PATCH", ownerRow, {{"is_active", false}}, 403},
        {"a manager renames the owner", &manager, "PATCH", ownerRow, {{"name", "Ex titolare"}}, 403},
        {"a manager deletes the owner", &manager, "DELETE", ownerRow, {}, 403},
        {"an admin demotes the owner", &admin, "PATCH", ownerRow, {{"system_role", "manager"}}, 403},
        {"an admin deletes the owner", &admin, "DELETE", ownerRow, {}, 403},
        {"a manager demotes the owner through the staff form's call",
         &manager,
         "POST",
         saveStaff,
         {{"member", QJsonObject{{"id", shop.staffId}, {"system_role", "user"}}}, {"store_ids", stores}},
         403},
        {"a manager deactivates the owner through the staff form's call",
         &manager,
         "POST",
         saveStaff,
         {{"member", QJsonObject{{"id", shop.staffId}, {"is_active", false}}}, {"store_ids", stores}},
         403},
    };
    expectAnswers(refused);
    // Compares the whole row, so a refused request that still changed some other column is noticed
    // too.
    EXPECT_EQ(ownRow(shop.user), ownerBefore);

    // The owner's card saved as it is, with other stores, changes nothing of the row; the owner's own changes
    // are theirs, a role given back included.
    const std::vector<Request> allowed = {
        {"a manager moves the owner to another store",
         &manager,
         "POST",
         saveStaff,
         {{"member", ownerBefore}, {"store_ids", QJsonArray{otherStore}}},
         200},
        {"the owner lowers their own role", &owner, "PATCH", ownerRow, {{"system_role", "user"}}, 204},
        {"the owner gives their own role back", &owner, "PATCH", ownerRow, {{"system_role", "admin"}}, 204},
        {"the owner renames themselves", &owner, "PATCH", ownerRow, {{"name", "Titolare"}}, 204},
    };
    // The order matters. The manager sends back ownerBefore while it still equals the stored row;
    // after the rename it would count as a change. The owner then drops to user and, holding only
    // that role, takes admin back.
    expectAnswers(allowed);
    const QJsonObject ownerAfter = ownRow(shop.user);
    EXPECT_EQ(ownerAfter.value("system_role").toString(), QStringLiteral("admin"));
    EXPECT_EQ(ownerAfter.value("name").toString(), QStringLiteral("Titolare"));
    // The link to the second store exists only because of the manager's call, which shows that the
    // call did its work while leaving the row alone.
    EXPECT_EQ(staffOf(otherStore), QStringList{shop.staffId});
}

// Tries each way a manager could produce an admin: promoting a row, adding one, doing either
// through the staff form's procedure, and inviting. The allowed list then shows that the rule
// concerns the admin role, not managers editing staff in general.
TEST_F(StaffTakeover, OnlyTheOwnerOrAnAdminMakesAnAdmin)
{
    const TestMember owner{shop.user, shop.staffId};
    const QString clerkRow = QStringLiteral("staff_members?id=eq.") + clerk.staffId;
    const QString saveStaff = QStringLiteral("rpc/save_staff_with_stores");
    const QString puppetAddress = uniqueEmail("puppetadmin");
    // The name Pupazzo appears only in refused requests, so finding it in the company afterwards
    // means one of them stored a row.
    const QJsonObject newAdmin{{"company_id", shop.companyId}, {"name", "Pupazzo"}, {"system_role", "admin"}};
    const std::vector<Request> refused = {
        {"a manager makes a clerk admin", &manager, "PATCH", clerkRow, {{"system_role", "admin"}}, 403},
        {"a manager adds an admin", &manager, "POST", QStringLiteral("staff_members"), newAdmin, 403},
        {"a manager makes a clerk admin through the staff form's call",
         &manager,
         "POST",
         saveStaff,
         {{"member", QJsonObject{{"id", clerk.staffId}, {"system_role", "admin"}}}, {"store_ids", QJsonArray{}}},
         403},
        {"a manager adds an admin through the staff form's call",
         &manager,
         "POST",
         saveStaff,
         {{"member", newAdmin}, {"store_ids", QJsonArray{}}},
         403},
        {"a manager invites an admin",
         &manager,
         "POST",
         QStringLiteral("functions/invite_staff"),
         {{"email", puppetAddress}, {"name", "Pupazzo"}, {"system_role", "admin"}},
         403},
    };
    expectAnswers(refused);
    EXPECT_EQ(ownRow(clerk.user).value("system_role").toString(), QStringLiteral("user"));
    // Read through m_admin over the whole company, since an added row would belong to none of the
    // sessions used here.
    for (const QJsonValue &member :
         m_admin->select(QStringLiteral("staff_members"), QStringLiteral("company_id"), shop.companyId))
        EXPECT_NE(member.toObject().value("name").toString(), QStringLiteral("Pupazzo"));
    // Must be checked before the allowed requests, because the owner later invites this same
    // address.
    EXPECT_EQ(messageCountTo(*m_env, puppetAddress), 0);

    const std::vector<Request> allowed = {
        {"a manager makes a clerk manager", &manager, "PATCH", clerkRow, {{"system_role", "manager"}}, 204},
        {"a manager edits an admin",
         &manager,
         "PATCH",
         QStringLiteral("staff_members?id=eq.") + admin.staffId,
         {{"job_title", "Vice"}},
         204},
        {"an admin makes a clerk admin", &admin, "PATCH", clerkRow, {{"system_role", "admin"}}, 204},
        {"the owner invites an admin",
         &owner,
         "POST",
         QStringLiteral("functions/invite_staff"),
         {{"email", puppetAddress}, {"name", "Nuovo"}, {"system_role", "admin"}},
         200},
    };
    // The clerk goes up in two steps, to manager by the manager and then to admin by the admin, so
    // the role checked next is the result of the second.
    expectAnswers(allowed);
    EXPECT_EQ(ownRow(clerk.user).value("system_role").toString(), QStringLiteral("admin"));
    // Exactly one message: the owner's invitation sent it, and the manager's refused one added
    // nothing.
    EXPECT_EQ(messageCountTo(*m_env, puppetAddress), 1);
}

} // namespace
