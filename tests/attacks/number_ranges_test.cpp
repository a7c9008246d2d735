// Numbers the program cannot show or count with, written straight to the tables: "NaN" and the infinities
// as amounts, weights and label sizes, quotas below zero or not numbers at all, a target ending before it
// starts. Each is refused with the rule's name; the values the records allow (amounts of 0 or less among
// them) are stored.
#include "stack_client.h"

#include <QJsonArray>
#include <QUuid>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

namespace {

// Gives each shipping document a doc_number of its own, so that the several rows stored by one
// test never share a number.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Each test runs against a tenant made afresh in SetUp, and writes with that tenant's own user
// token, so what one test stores does not meet the next.
class NumberRanges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KORVAN_USE_STACK(stack);
        m_env = stack;
        const StackAdmin admin(stack);
        m_tenant = admin.createTenant(QStringLiteral("numbers"));
        // Takes the row by value, so adding company_id leaves the caller's object alone, and hands
        // back the stored row's id. The provider has to come first, as its location names it.
        const auto add = [&](const char *table, QJsonObject row) {
            row.insert(QStringLiteral("company_id"), m_tenant.companyId);
            return admin.insert(QString::fromLatin1(table), row).value(QStringLiteral("id")).toString();
        };
        m_provider = add("providers", {{"name", "laboratorio"}});
        m_location = add("provider_locations", {{"provider_id", m_provider}, {"name", "sede"}, {"address", "via 1"}});
        // The March target that the shares of the quota test point to. Its start of 1 March is
        // also what the last check of that test sets an earlier end against.
        m_target = add("targets", {{"start_day", "2026-03-01T00:00:00"}, {"end_day", "2026-03-31T23:59:59"}});
    }

    // An empty body is sent as no bytes at all, which suits the DELETE. The Prefer header asks for
    // the written rows back as an array, and the tests read the stored value and a new order's id
    // from its first element.
    Reply write(const QByteArray &method, const QString &path, const QJsonObject &body) const
    {
        const QByteArray json = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        return StackClient(m_env).rest(method, path, m_tenant.user.accessToken, json,
                                       {{"Prefer", "return=representation"}});
    }

    StackFacts m_env;
    TestTenant m_tenant;
    QString m_provider;
    QString m_location;
    QString m_target;
};

// One column of a row: where it is written and what else the row needs.
struct Column
{
    const char *table;
    const char *name;
    // Also settles the status expected of a stored value: 201 for POST, 200 for PATCH.
    QByteArray method;
    QString filter; // for a change of a stored row; empty for a new row
    // Empty for the label sizes, since they are changed on the company's row, which already
    // exists.
    QJsonObject row;
};

// Each column is tried with three values to refuse and three to store, starting every time from a
// fresh copy of its row, so no value carries over to the next attempt.
TEST_F(NumberRanges, AmountsWeightsAndLabelSizesAreFinite)
{
    const QString company = m_tenant.companyId;
    const QJsonObject own{{"company_id", company}};
    const QJsonObject document{{"company_id", company},
                               {"provider_id", m_provider},
                               {"destination_location_id", m_location},
                               {"doc_date", "2026-03-05T09:07:00"}};
    const QString ownCompany = QStringLiteral("?id=eq.") + company;
    const Column columns[] = {
        {"customer_orders", "price", "POST", {}, own},          {"customer_orders", "deposit", "POST", {}, own},
        {"tickets", "customer_price", "POST", {}, own},         {"tickets", "internal_cost", "POST", {}, own},
        {"shipping_documents", "weight", "POST", {}, document}, {"companies", "label_width", "PATCH", ownCompany, {}},
        {"companies", "label_height", "PATCH", ownCompany, {}},
    };
    for (const Column &column : columns) {
        // JSON has no number for these, so they travel as text that PostgreSQL itself reads as a
        // number.
        for (const char *bad : {"NaN", "Infinity", "-Infinity"}) {
            SCOPED_TRACE(std::string(column.table) + "." + column.name + " = " + bad);
            QJsonObject row = column.row;
            row.insert(QString::fromLatin1(column.name), QString::fromLatin1(bad));
            if (QString::fromLatin1(column.table) == u"shipping_documents")
                row.insert(QStringLiteral("doc_number"), newId());
            const Reply refused = write(column.method, QString::fromLatin1(column.table) + column.filter, row);
            EXPECT_EQ(refused.status, 400) << refused.body.constData();
            // PostgreSQL's code for a broken check constraint. It shows that the text was accepted
            // as a number and then refused by the rule, not turned away as unreadable.
            EXPECT_EQ(refused.object().value("code").toString(), QStringLiteral("23514"));
            // The rule's name is built from table and column: customer_orders and price give
            // customer_orders_price_check. Renaming a constraint therefore breaks this test.
            // PostgreSQL says "new row" for a changed row too, so the PATCH columns share the
            // wording.
            EXPECT_EQ(refused.object().value("message").toString(),
                      QStringLiteral("new row for relation \"%1\" violates check constraint \"%1_%2_check\"")
                          .arg(QString::fromLatin1(column.table), QString::fromLatin1(column.name)));
        }
        // An amount of 0 or less reads as "not set", so it is stored as it was typed.
        for (const double allowed : {-5.0, 0.0, 12.5}) {
            SCOPED_TRACE(std::string(column.table) + "." + column.name + " = " + std::to_string(allowed));
            QJsonObject row = column.row;
            row.insert(QString::fromLatin1(column.name), allowed);
            if (QString::fromLatin1(column.table) == u"shipping_documents")
                row.insert(QStringLiteral("doc_number"), newId());
            const Reply stored = write(column.method, QString::fromLatin1(column.table) + column.filter, row);
            EXPECT_EQ(stored.status, column.method == "POST" ? 201 : 200) << stored.body.constData();
            // Exact comparison works because -5, 0 and 12.5 have exact binary forms. A missing
            // value also reads as 0 here, so for 0 it is the status above that shows the row was
            // stored.
            EXPECT_EQ(stored.json().array().first().toObject().value(QString::fromLatin1(column.name)).toDouble(),
                      allowed);
        }
    }
    // A stored order cannot be changed into one either.
    const Reply order = write("POST", QStringLiteral("customer_orders"), {{"company_id", company}, {"price", 10}});
    const QString orderId = order.json().array().first().toObject().value("id").toString();
    EXPECT_EQ(write("PATCH", QStringLiteral("customer_orders?id=eq.") + orderId, {{"price", "NaN"}}).status, 400);
}

// Every set of quotas is sent twice, once as a new target's and once as a staff member's share of
// the March target, and both tables must give the same verdict.
TEST_F(NumberRanges, QuotasAreWholeNumbersFromZeroAndPeriodsRunForward)
{
    const QString company = m_tenant.companyId;
    const QString staff = m_tenant.staffId;
    // A valid April period, so that only the metrics can be at fault. Several targets are stored
    // with it, so targets may share a period.
    const QJsonObject month{
        {"company_id", company}, {"start_day", "2026-04-01T00:00:00"}, {"end_day", "2026-04-30T23:59:59"}};
    const QJsonObject share{{"company_id", company}, {"target_id", m_target}, {"staff_id", staff}};
    struct Quotas
    {
        const char *why;
        QJsonValue metrics;
        bool stored;
    };
    // Each refused row breaks the rule in one way. For instance 1e19 is whole and above zero, but
    // passes the 64-bit limit of about 9.22e18, while "5" has a good value in the wrong JSON type.
    const Quotas quotas[] = {
        {"below zero", QJsonObject{{"mnp_1", -5}}, false},
        {"a word", QJsonObject{{"mnp_1", "lots"}}, false},
        {"a number as text", QJsonObject{{"mnp_1", "5"}}, false},
        {"a fraction", QJsonObject{{"fin_2", 2.5}}, false},
        {"a flag", QJsonObject{{"cb_1", true}}, false},
        {"an object", QJsonObject{{"al_1", QJsonObject{{"n", 1}}}}, false},
        {"beyond a 64-bit whole number", QJsonObject{{"nip_1", 1e19}}, false},
        {"a list", QJsonArray{5}, false},
        {"a word for the whole set", QStringLiteral("lots"), false},
        {"none", QJsonObject{}, true},
        {"the program's own", QJsonObject{{"mnp_1", 20}, {"mnp_2", 30}, {"energia_nerox", 4}, {"calcio_2", 0}}, true},
        {"a quota left empty", QJsonObject{{"mnp_1", QJsonValue::Null}}, true},
    };
    for (const Quotas &q : quotas) {
        SCOPED_TRACE(q.why);
        QJsonObject target = month;
        target.insert(QStringLiteral("metrics"), q.metrics);
        QJsonObject staffShare = share;
        staffShare.insert(QStringLiteral("metrics"), q.metrics);
        const Reply storedTarget = write("POST", QStringLiteral("targets"), target);
        const Reply storedShare = write("POST", QStringLiteral("individual_targets"), staffShare);
        for (const auto &[reply, rule] : {std::pair(&storedTarget, "targets_metrics_check"),
                                          std::pair(&storedShare, "individual_targets_metrics_check")}) {
            if (q.stored) {
                EXPECT_EQ(reply->status, 201) << reply->body.constData();
            } else {
                EXPECT_EQ(reply->status, 400) << reply->body.constData();
                EXPECT_EQ(reply->object().value("code").toString(), QStringLiteral("23514"));
                // Looks for the table's own rule, so a refusal by some other check does not pass
                // for this one.
                EXPECT_TRUE(reply->object().value("message").toString().contains(QString::fromLatin1(rule)));
            }
        }
        // The stored share is removed so that the next allowed one, for the same staff member and
        // target, does not meet it. A refused share left nothing to remove.
        if (q.stored) {
            EXPECT_EQ(write("DELETE", QStringLiteral("individual_targets?target_id=eq.") + m_target, {}).status, 200);
        }
    }

    // One day is a period; one that ends before it starts, or never starts or ends, is none.
    QJsonObject oneDay = month;
    // Start and end are now the same instant, so the rule must accept equal bounds.
    oneDay.insert(QStringLiteral("end_day"), QStringLiteral("2026-04-01T00:00:00"));
    EXPECT_EQ(write("POST", QStringLiteral("targets"), oneDay).status, 201);
    // The first end falls one second before the start. The infinite bounds still leave start
    // before end, so comparing the two would let them through: the rule has to refuse them for
    // being infinite.
    for (const auto &[bound, day] : {std::pair("end_day", "2026-03-31T23:59:59"), std::pair("start_day", "-infinity"),
                                     std::pair("end_day", "infinity")}) {
        SCOPED_TRACE(std::string(bound) + " " + day);
        QJsonObject period = month;
        period.insert(QString::fromLatin1(bound), QString::fromLatin1(day));
        const Reply refused = write("POST", QStringLiteral("targets"), period);
        EXPECT_EQ(refused.status, 400) << refused.body.constData();
        EXPECT_EQ(
            refused.object().value("message").toString(),
            QStringLiteral("new row for relation \"targets\" violates check constraint \"targets_period_check\""));
    }
    // Only the end is sent, and it is checked against the stored start of 1 March, so a change to
    // one bound cannot slip past the rule.
    EXPECT_EQ(write("PATCH", QStringLiteral("targets?id=eq.") + m_target, {{"end_day", "2026-02-28T23:59:59"}}).status,
              400);
}

} // namespace
