/*
 * Makes users, companies and rows through the gateway: the /auth/v1 endpoints for users and
 * sign-ins, /rest/v1 for rows. Tenants and members are built step by step, each insert using ids
 * returned by earlier ones, so the order of the steps is fixed. Each reply goes through expectOk,
 * which throws on failure; whatever was created before that point stays, as nothing here deletes.
 * Random parts in the generated addresses keep tests apart on a shared stack.
 */
#include "test_accounts.h"

#include <QUrlQuery>
#include <QUuid>

#include <stdexcept>

namespace korvan::testing {

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Accepts 200 to 299, so a redirect or a status of 0 throws as well. It hands back the same reply
// for chaining; the reference is valid only as long as the caller's reply is.
const Reply &expectOk(const Reply &reply, const char *what)
{
    if (reply.status < 200 || reply.status >= 300)
        throw std::runtime_error(std::string(what) + " failed with " + std::to_string(reply.status) + ": " +
                                 reply.body.toStdString());
    return reply;
}

QString randomPart(int length)
{
    // Id128 prints 32 hex digits without hyphens or braces, so the cut never lands on punctuation;
    // a length above 32 still gives 32.
    return QUuid::createUuid().toString(QUuid::Id128).left(length);
}

QString uniquePassword()
{
    return QStringLiteral("password-") + randomPart(8);
}

} // namespace

Headers StackAdmin::serviceHeaders() const
{
    return {{"apikey", m_facts.serviceKey},
            {"Authorization", "Bearer " + m_facts.serviceKey},
            {"Content-Type", "application/json"}};
}

QString StackAdmin::createUser(const QString &email, const QString &password) const
{
    // email_confirm marks the address as confirmed at creation, so the password sign-in that
    // follows does not wait for a mailed link.
    const QJsonObject user{{"email", email}, {"password", password}, {"email_confirm", true}};
    const Reply created =
        send("POST", m_facts.url + QStringLiteral("/auth/v1/admin/users"), serviceHeaders(), compact(user));
    return expectOk(created, "creating a test user").object().value(QStringLiteral("id")).toString();
}

TestUser StackAdmin::createSignedInUser(const QString &emailPrefix) const
{
    return createSignedInUser(uniqueEmail(emailPrefix), uniquePassword());
}

TestUser StackAdmin::createSignedInUser(const QString &email, const QString &password) const
{
    TestUser user;
    user.email = email;
    user.password = password;
    user.id = createUser(user.email, user.password);
    const QJsonObject credentials{{"email", user.email}, {"password", user.password}};
    // The sign-in carries the publishable key and no service key, so the tokens are those of an
    // ordinary user and not of the admin.
    const Reply session =
        send("POST", m_facts.url + QStringLiteral("/auth/v1/token?grant_type=password"),
             {{"apikey", m_facts.publishableKey}, {"Content-Type", "application/json"}}, compact(credentials));
    const QJsonObject tokens = expectOk(session, "signing a test user in").object();
    user.accessToken = tokens.value(QStringLiteral("access_token")).toString().toUtf8();
    user.refreshToken = tokens.value(QStringLiteral("refresh_token")).toString().toUtf8();
    return user;
}

TestTenant StackAdmin::createTenant(const QString &emailPrefix) const
{
    return createTenant(uniqueEmail(emailPrefix), uniquePassword());
}

TestTenant StackAdmin::createTenant(const QString &email, const QString &password) const
{
    TestTenant tenant;
    // The user comes first because the company row needs its id; the store then needs the
    // company's id, the staff row needs both user and company, and the last insert links staff row
    // and store.
    tenant.user = createSignedInUser(email, password);
    tenant.companyId =
        insert(QStringLiteral("companies"), {{"user_id", tenant.user.id}, {"name", "Ditta " + tenant.user.email}})
            .value(QStringLiteral("id"))
            .toString();
    tenant.storeId = insert(QStringLiteral("stores"),
                            {{"company_id", tenant.companyId}, {"name", "Roma"}, {"address", "Via Roma 1"}})
                         .value(QStringLiteral("id"))
                         .toString();
    tenant.staffId = insert(QStringLiteral("staff_members"), {{"company_id", tenant.companyId},
                                                              {"user_id", tenant.user.id},
                                                              {"name", "Titolare"},
                                                              {"email", tenant.user.email},
                                                              {"system_role", "admin"},
                                                              {"has_joined", true}})
                         .value(QStringLiteral("id"))
                         .toString();
    (void)insert(QStringLiteral("staff_in_stores"),
                 {{"staff_member_id", tenant.staffId}, {"store_id", tenant.storeId}});
    return tenant;
}

TestMember StackAdmin::createMember(const TestTenant &tenant, const QString &role, bool joined) const
{
    TestMember member;
    // The role doubles as the address prefix, so a "manager" gets an address starting with
    // manager- and twelve random hex digits.
    member.user = createSignedInUser(role);
    // With joined false the user still exists and has signed in; only has_joined in this row
    // differs. The store link below is written either way.
    member.staffId = insert(QStringLiteral("staff_members"), {{"company_id", tenant.companyId},
                                                              {"user_id", member.user.id},
                                                              {"name", member.user.email},
                                                              {"email", member.user.email},
                                                              {"system_role", role},
                                                              {"has_joined", joined}})
                         .value(QStringLiteral("id"))
                         .toString();
    (void)insert(QStringLiteral("staff_in_stores"),
                 {{"staff_member_id", member.staffId}, {"store_id", tenant.storeId}});
    return member;
}

QJsonObject StackAdmin::insert(const QString &table, const QJsonObject &row) const
{
    Headers headers = serviceHeaders();
    // PostgREST returns no row after an insert unless asked with return=representation, and then
    // as an array unless this Accept type asks for a single object. Callers read the new id from
    // that object, so both headers are needed.
    headers += Headers{{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}};
    const Reply inserted = send("POST", m_facts.url + QStringLiteral("/rest/v1/") + table, headers, compact(row));
    return expectOk(inserted, "inserting a test row").object();
}

void StackAdmin::update(const QString &table, const QString &id, const QJsonObject &values) const
{
    // The filter picks the row by id. PostgREST also answers with success when no row matches, so
    // an unknown id changes nothing and does not throw.
    const Reply updated = send("PATCH", m_facts.url + QStringLiteral("/rest/v1/%1?id=eq.%2").arg(table, id),
                               serviceHeaders(), compact(values));
    expectOk(updated, "updating a test row");
}

QJsonArray StackAdmin::select(const QString &table, const QString &column, const QString &value) const
{
    QUrlQuery query;
    // PostgREST filters are written as column=operator.value, so company_id with the value 7
    // becomes company_id=eq.7. When nothing matches, the result is an empty array, not an error.
    query.addQueryItem(column, QStringLiteral("eq.") + value);
    const Reply rows =
        send("GET", m_facts.url + QStringLiteral("/rest/v1/%1?").arg(table) + query.toString(QUrl::FullyEncoded),
             serviceHeaders());
    return expectOk(rows, "reading test rows").json().array();
}

QString uniqueEmail(const QString &prefix)
{
    // Both placeholders are filled in one pass, so a prefix that itself contains %2 is kept as it
    // is. Twelve hex digits are 48 random bits.
    return QStringLiteral("%1-%2@korvan.test").arg(prefix, randomPart(12));
}

} // namespace korvan::testing
