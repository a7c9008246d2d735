// References written into another tenant: every column that names a row of a company-owned table without a
// key of its own company, written by each member of one company with the id of another company's row, with
// an id of nothing and with an id of its own. The first two must be refused alike, word for word, so that a
// refusal tells nothing about the other tenant; the third is stored.
#include "stack_client.h"

#include <QJsonArray>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

using namespace korvan::gateway::testing;

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The rows of one company that a reference can name.
struct Targets
{
    QString store;
    QString staff;
    QString model;
    QString ticket;
    QString operation;
    QString note;
    QString provider;
    QString location;
};

// The answer with the id it was asked about taken out: what a caller learns besides their own input.
QJsonObject withoutId(const Reply &reply, const QString &id)
{
    QJsonObject answer = reply.object();
    for (const QString &key : answer.keys())
        answer.insert(key, answer.value(key).toString().replace(id, QStringLiteral("<id>")));
    answer.insert(QStringLiteral("status"), reply.status);
    return answer;
}

// Two companies written with the service key, as onboarding leaves them: Alfa with its owner, a manager and
// a plain user; Beta with its owner; each with one row of every kind a reference names.
class CrossCompanyReferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KORVAN_USE_STACK(stack);
        m_env = stack;
        const StackAdmin admin(stack);
        m_alfa = admin.createTenant(QStringLiteral("refsalfa"));
        m_beta = admin.createTenant(QStringLiteral("refsbeta"));
        m_manager = member(admin, QStringLiteral("refsmanager"), QStringLiteral("manager"));
        m_clerk = member(admin, QStringLiteral("refsclerk"), QStringLiteral("user"));
        m_own = targetsOf(admin, m_alfa);
        m_theirs = targetsOf(admin, m_beta);
    }

    TestUser member(const StackAdmin &admin, const QString &prefix, const QString &role) const
    {
        TestUser user = admin.createSignedInUser(prefix);
        admin.insert(QStringLiteral("staff_members"), {{"company_id", m_alfa.companyId},
                                                       {"user_id", user.id},
                                                       {"name", prefix},
                                                       {"system_role", role},
                                                       {"has_joined", true}});
        return user;
    }

    static Targets targetsOf(const StackAdmin &admin, const TestTenant &tenant)
    {
        const auto add = [&](const char *table, QJsonObject row) {
            row.insert(QStringLiteral("company_id"), tenant.companyId);
            return admin.insert(QString::fromLatin1(table), row).value(QStringLiteral("id")).toString();
        };
        Targets targets{.store = tenant.storeId, .staff = tenant.staffId};
        const QString brand = add("brands", {{"name", "marca"}});
        targets.model = admin.insert(QStringLiteral("models"), {{"brand_id", brand}, {"name", "modello"}})
                            .value(QStringLiteral("id"))
                            .toString();
        targets.ticket = add("tickets", {});
        targets.operation = add("operations", {});
        targets.note = add("notes", {{"created_by", tenant.staffId}, {"title", "nota"}, {"is_shared_all", true}});
        targets.provider = add("providers", {{"name", "laboratorio"}});
        targets.location =
            add("provider_locations", {{"provider_id", targets.provider}, {"name", "sede"}, {"address", "via 1"}});
        return targets;
    }

    Reply write(const QByteArray &token, const QByteArray &method, const QString &path, const QJsonObject &body) const
    {
        const QByteArray json = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        return StackClient(m_env).rest(method, path, token, json, {{"Prefer", "return=representation"}});
    }

    StackFacts m_env;
    TestTenant m_alfa;
    TestTenant m_beta;
    TestUser m_manager;
    TestUser m_clerk;
    Targets m_own;
    Targets m_theirs;
};

TEST_F(CrossCompanyReferences, AnotherCompanysRowIsRefusedExactlyLikeNoRowForEveryMember)
{
    struct Case
    {
        const char *column;
        QString Targets::*target;
        QByteArray method;
        std::function<QString()> path;
        std::function<QJsonObject(const QString &id)> body;
        bool ownerOnly = false;
    };
    const QString company = m_alfa.companyId;
    const auto insertInto = [](const char *table) { return [table] { return QString::fromLatin1(table); }; };
    const Case cases[] = {
        {"tickets.target_model_id", &Targets::model, "POST", insertInto("tickets"),
         [&](const QString &id) {
             return QJsonObject{{"company_id", company}, {"target_model_id", id}};
         }},
        {"tickets.source_model_id", &Targets::model, "POST", insertInto("tickets"),
         [&](const QString &id) {
             return QJsonObject{{"company_id", company}, {"source_model_id", id}};
         }},
        {"operation_details.model_id", &Targets::model, "POST", insertInto("operation_details"),
         [&](const QString &id) {
             return QJsonObject{
                 {"id", newId()}, {"company_id", company}, {"operation_id", m_own.operation}, {"model_id", id}};
         }},
        {"tasks.store_id", &Targets::store, "POST", insertInto("tasks"),
         [&](const QString &id) {
             return QJsonObject{{"company_id", company}, {"title", "giro"}, {"store_id", id}};
         }},
        {"tasks.assigned_to_ids", &Targets::staff, "POST", insertInto("tasks"),
         [&](const QString &id) {
             return QJsonObject{
                 {"company_id", company}, {"title", "giro"}, {"assigned_to_ids", QJsonArray{m_own.staff, id}}};
         }},
        {"trackings.parent_id of a ticket", &Targets::ticket, "POST", insertInto("trackings"),
         [&](const QString &id) {
             return QJsonObject{{"company_id", company},
                                {"parent_id", id},
                                {"parent_type", "ticket"},
                                {"event_type", "manual_note"},
                                {"message", "visto"}};
         }},
        {"trackings.parent_id of an operation", &Targets::operation, "POST", insertInto("trackings"),
         [&](const QString &id) {
             return QJsonObject{{"company_id", company},
                                {"parent_id", id},
                                {"parent_type", "operation"},
                                {"event_type", "manual_note"},
                                {"message", "visto"}};
         }},
        {"attachments.note_id", &Targets::note, "POST", insertInto("attachments"),
         [&](const QString &id) {
             return QJsonObject{{"company_id", company}, {"note_id", id}, {"name", "foto"}};
         }},
        {"shipping_documents.ticket_ids", &Targets::ticket, "POST", insertInto("shipping_documents"),
         [&](const QString &id) {
             return QJsonObject{{"company_id", company},
                                {"provider_id", m_own.provider},
                                {"destination_location_id", m_own.location},
                                {"doc_number", newId()},
                                {"doc_date", "2026-03-05T09:07:00"},
                                {"ticket_ids", QJsonArray{id}}};
         }},
        // A member's own row, changed by the owner, whom every rule lets write it.
        {"staff_members.assigned_store_ids", &Targets::store, "PATCH",
         [&] { return QStringLiteral("staff_members?id=eq.") + m_alfa.staffId; },
         [](const QString &id) {
             return QJsonObject{{"assigned_store_ids", QJsonArray{id}}};
         },
         true},
    };
    struct Caller
    {
        const char *role;
        const TestUser *user;
    };
    const Caller callers[] = {{"owner", &m_alfa.user}, {"manager", &m_manager}, {"user", &m_clerk}};
    for (const Case &c : cases) {
        for (const Caller &caller : callers) {
            if (c.ownerOnly && caller.user != &m_alfa.user)
                continue;
            SCOPED_TRACE(std::string(c.column) + " as " + caller.role);
            const QByteArray token = caller.user->accessToken;
            const QString theirs = m_theirs.*c.target;
            const QString nothing = newId();
            const Reply foreign = write(token, c.method, c.path(), c.body(theirs));
            const Reply missing = write(token, c.method, c.path(), c.body(nothing));
            EXPECT_EQ(foreign.status, 409) << foreign.body.constData();
            EXPECT_EQ(foreign.object().value("code").toString(), QStringLiteral("23503"));
            EXPECT_EQ(withoutId(foreign, theirs), withoutId(missing, nothing)) << missing.body.constData();
            const Reply own = write(token, c.method, c.path(), c.body(m_own.*c.target));
            EXPECT_EQ(own.status, c.method == "POST" ? 201 : 200) << own.body.constData();
        }
        // Signed out, nothing is written at all.
        EXPECT_EQ(write(m_env.publishableKey, c.method, c.path(), c.body(m_theirs.*c.target)).status, 401) << c.column;
    }
}

// A store another company deletes no longer takes one of ours with it: the task could never name it.
TEST_F(CrossCompanyReferences, DeletingTheirStoreLeavesOurTasks)
{
    const QJsonObject ours{{"company_id", m_alfa.companyId}, {"title", "inventario"}, {"store_id", m_own.store}};
    ASSERT_EQ(write(m_clerk.accessToken, "POST", QStringLiteral("tasks"), ours).status, 201);
    const QJsonObject intruding{{"company_id", m_alfa.companyId}, {"title", "ostaggio"}, {"store_id", m_theirs.store}};
    EXPECT_EQ(write(m_clerk.accessToken, "POST", QStringLiteral("tasks"), intruding).status, 409);
    EXPECT_EQ(write(m_beta.user.accessToken, "DELETE", QStringLiteral("stores?id=eq.") + m_theirs.store, {}).status,
              200);
    const Reply left = StackClient(m_env).rest(
        "GET", QStringLiteral("tasks?select=title&company_id=eq.") + m_alfa.companyId, m_alfa.user.accessToken);
    EXPECT_EQ(left.json().array(), (QJsonArray{QJsonObject{{"title", "inventario"}}}));
}

// A quick repair centre's key is the caller's own: another company's provider id makes a centre like any
// other key, where it used to be refused as taken and so confirmed that the row existed.
TEST_F(CrossCompanyReferences, ARepairCentreKeyTellsNothingAboutOtherCompaniesRows)
{
    const auto make = [&](const QString &key) {
        return write(m_clerk.accessToken, "POST", QStringLiteral("rpc/create_repair_center"),
                     {{"centre_key", key}, {"company_id", m_alfa.companyId}, {"name", "Lab"}, {"address", "Via 1"}});
    };
    for (const QString &key : {m_theirs.provider, newId()}) {
        const Reply made = make(key);
        ASSERT_EQ(made.status, 200) << made.body.constData();
        const QJsonObject centre = made.object();
        EXPECT_EQ(centre.value("company_id").toString(), m_alfa.companyId);
        EXPECT_EQ(centre.value("provider_locations").toArray().size(), 1);
        // The same key sent again answers the same centre.
        EXPECT_EQ(make(key).object(), centre);
    }
    const Reply theirs = StackClient(m_env).rest(
        "GET", QStringLiteral("providers?select=name&id=eq.") + m_theirs.provider, m_beta.user.accessToken);
    EXPECT_EQ(theirs.json().array(), (QJsonArray{QJsonObject{{"name", "laboratorio"}}}));
}

} // namespace
