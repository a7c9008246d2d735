// Replays of attacks on a company's staff from inside it: a manager who tries to move a colleague's staff row,
// the owner's first, onto an address of their own through the invitation, and a plain user who tries to
// make themselves "Titolare" and to reshuffle who works where. Each runs the attacker's requests as sent
// and then looks at what the company and the victims are left with.
#include "stack_client.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

namespace {

class StaffTakeover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KORVAN_USE_STACK(stack);
        m_env = stack;
        m_admin.emplace(stack);
        shop = m_admin->createTenant(QStringLiteral("takeovershop"));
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
        const QByteArray text = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        return StackClient(*m_env).rest(method, path, caller.accessToken, text);
    }

    // The staff row a user's session finds for them, as the session reads it.
    [[nodiscard]] QJsonObject ownRow(const TestUser &user) const
    {
        const Reply found = rest(user, "GET", QStringLiteral("staff_members?user_id=eq.") + user.id);
        return found.json().array().first().toObject();
    }

    [[nodiscard]] QStringList staffOf(const QString &store) const
    {
        QStringList members;
        for (const QJsonValue &link :
             m_admin->select(QStringLiteral("staff_in_stores"), QStringLiteral("store_id"), store))
            members.append(link.toObject().value(QStringLiteral("staff_member_id")).toString());
        members.sort();
        return members;
    }

    std::optional<StackFacts> m_env;
    std::optional<StackAdmin> m_admin;
    TestTenant shop;
    TestMember manager, clerk, invited;
    QString otherStore;
};

TEST_F(StaffTakeover, AManagersInvitationMovesNobodysRowToAnotherAddress)
{
    const QString attackerAddress = uniqueEmail("takeoverattacker");
    for (const QString &victim : {shop.staffId, clerk.staffId, invited.staffId}) {
        const Reply reply = callFunction(*m_env, QStringLiteral("invite_staff"),
                                         {{"id", victim}, {"email", attackerAddress}, {"system_role", "admin"}},
                                         manager.user.accessToken);
        EXPECT_EQ(reply.status, 409) << reply.body.constData();
    }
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
        const QJsonObject row = ownRow(*victim.user);
        EXPECT_EQ(row.value("id").toString(), victim.row);
        EXPECT_EQ(row.value("email").toString(), victim.user->email);
        EXPECT_EQ(row.value("system_role").toString(), QLatin1String(victim.role));
    }
}

TEST_F(StaffTakeover, APlainUserNeitherBecomesTitolareNorReshufflesTheStaff)
{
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
    for (const auto &request : attack) {
        const Reply reply = rest(clerk.user, request.method, request.path, request.body);
        EXPECT_EQ(reply.status, request.status) << request.path.toStdString() << ": " << reply.body.constData();
    }

    EXPECT_TRUE(ownRow(clerk.user).value("job_title").isNull());
    EXPECT_EQ(ownRow(shop.user), ownerBefore);
    EXPECT_EQ(staffOf(shop.storeId), shopStaff);
    EXPECT_TRUE(staffOf(otherStore).isEmpty());
}

} // namespace
