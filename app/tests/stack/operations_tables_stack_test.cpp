/*
 * Drives the operations, operation_details and attachments tables through a signed-in client and
 * checks what the backend does by itself: fill in defaults and times, refuse bad rows, and clean
 * up after a delete. Small builders make a valid row that a test can alter, and the id of a stored
 * operation then ties lines and attachments to it. The last test uses a direct SQL session
 * instead, asking as the anon role which realtime topics accept a broadcast.
 */
#include "two_shops_on_stack.h"

#include <supabase/client.h>
#include <supabase/query_builder.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The operations and their lines as two shops reach them: each writes and reads only its own, and a
// line belongs to its operation's company.
class OperationsTablesOnStack : public testing::TwoShopsOnStack
{
protected:
    // Asks for the written row back, so the result also holds the columns the backend filled in.
    // When no row comes back, value() throws instead of giving an empty object, which the refusal
    // tests depend on.
    static QJsonObject insert(const std::shared_ptr<supabase::Client> &client, const QString &table, QJsonObject row)
    {
        return testing::runTask(client->from(table).insert(row).select(u"*"_s).single().execute()).row().value();
    }

    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // Leaves out status and show_in_dashboard so that the backend's defaults can be seen. An extra
    // with a new key is added and one with an existing key replaces it: {"reference": "x"} would
    // overwrite "rif".
    QJsonObject operation(QJsonObject extra = {}) const
    {
        QJsonObject row{{u"company_id"_s, m_mine.companyId},
                        {u"store_id"_s, m_mine.storeId},
                        {u"staff_id"_s, m_mine.staffId},
                        {u"reference"_s, u"rif"_s}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return row;
    }

    // Each call makes a fresh id, so two lines for one operation don't collide. The company is the
    // shop's own, whatever operation is given.
    QJsonObject line(const QString &operationId, QJsonObject extra = {}) const
    {
        QJsonObject row{{u"id"_s, newId()},
                        {u"operation_id"_s, operationId},
                        {u"company_id"_s, m_mine.companyId},
                        {u"type"_s, u"AL"_s}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return row;
    }

    QString myOperation() { return insert(m_client, u"operations"_s, operation()).value(u"id"_s).toString(); }
};

TEST_F(OperationsTablesOnStack, StoresDefaultsKeepsItsTimesAndEmbedsItsRelations)
{
    const QJsonObject stored =
        insert(m_client, u"operations"_s, operation({{u"created_at"_s, u"2000-01-01T00:00:00Z"_s}}));
    EXPECT_EQ(stored.value(u"status"_s), u"draft"_s);
    EXPECT_EQ(stored.value(u"show_in_dashboard"_s), true);
    // The insert asked for the year 2000, so a kept caller's time fails here, 2000 not being
    // greater than 2000. Text that doesn't parse fails too, as an invalid date has year 0.
    EXPECT_GT(QDateTime::fromString(stored.value(u"created_at"_s).toString(), Qt::ISODate).date().year(), 2000)
        << "the creation time is the backend's";
    const QString id = stored.value(u"id"_s).toString();
    insert(m_client, u"operation_details"_s,
           line(id, {{u"expiration_date"_s, u"2027-02-28T00:00:00"_s}, {u"quantity"_s, 2}}));
    insert(m_client, u"attachments"_s,
           QJsonObject{{u"company_id"_s, m_mine.companyId}, {u"operation_id"_s, id}, {u"name"_s, u"foto"_s}});

    // Relations the operation points to come back as objects, those pointing to it as arrays. The
    // line names no provider or model, and those empty embeds don't drop it from the result.
    const QJsonObject read =
        testing::runTask(
            m_client->from(u"operations"_s)
                .select(
                    u"*,stores(name),staff_members(name),attachments(*),operation_details(*,providers(*),models(*))"_s)
                .eq(u"id"_s, id)
                .single()
                .execute())
            .row()
            .value();
    EXPECT_TRUE(read.value(u"stores"_s).isObject());
    EXPECT_TRUE(read.value(u"staff_members"_s).isObject());
    EXPECT_EQ(read.value(u"attachments"_s).toArray().size(), 1);
    const QJsonArray lines = read.value(u"operation_details"_s).toArray();
    ASSERT_EQ(lines.size(), 1);
    // Compared as text, so an added zone offset such as +00:00 would fail as well as a shifted
    // day.
    EXPECT_EQ(lines.first().toObject().value(u"expiration_date"_s), u"2027-02-28T00:00:00"_s)
        << "an expiry is kept as the wall-clock day it was written";

    // Only the status is sent, so a new updated_at has to come from the backend. It is compared
    // with the read made after the line and attachment were added, which leaves this update as the
    // cause.
    const QJsonObject changed = testing::runTask(m_client->from(u"operations"_s)
                                                     .update(QJsonObject{{u"status"_s, u"success"_s}})
                                                     .eq(u"id"_s, id)
                                                     .select(u"*"_s)
                                                     .single()
                                                     .execute())
                                    .row()
                                    .value();
    EXPECT_NE(changed.value(u"updated_at"_s), read.value(u"updated_at"_s));
    EXPECT_EQ(changed.value(u"created_at"_s), stored.value(u"created_at"_s));
}

TEST_F(OperationsTablesOnStack, RefusesUnknownStatusesAndQuantitiesBelowOne)
{
    EXPECT_FALSE(failureOf([&] {
                     insert(m_client, u"operations"_s, operation({{u"status"_s, u"lost"_s}}));
                 }).isEmpty());
    // A stored operation is needed first, otherwise the lines below could be refused for their
    // missing parent instead of the fault under test.
    const QString id = myOperation();
    EXPECT_FALSE(failureOf([&] {
                     insert(m_client, u"operation_details"_s, line(id, {{u"quantity"_s, 0}}));
                 }).isEmpty());
    EXPECT_FALSE(failureOf([&] {
                     QJsonObject keyless = line(id);
                     keyless.remove(u"id"_s);
                     insert(m_client, u"operation_details"_s, keyless);
                 }).isEmpty())
        << "a line's key is made by the program";
}

TEST_F(OperationsTablesOnStack, DeletingAnOperationTakesItsLinesAndKeepsItsFiles)
{
    const QString id = myOperation();
    insert(m_client, u"operation_details"_s, line(id));
    insert(m_client, u"operation_details"_s, line(id));
    // The attachment's own id is kept because its link to the operation can't be used to find it
    // after the delete.
    const QString file =
        insert(m_client, u"attachments"_s,
               QJsonObject{{u"company_id"_s, m_mine.companyId}, {u"operation_id"_s, id}, {u"name"_s, u"foto"_s}})
            .value(u"id"_s)
            .toString();
    testing::runTask(m_client->from(u"operations"_s).remove().eq(u"id"_s, id).execute());

    // No filter on the operation: this passes only when the shop has no lines left at all.
    const auto lines = testing::runTask(m_client->from(u"operation_details"_s).select(u"id"_s).execute());
    EXPECT_TRUE(lines.data.toArray().isEmpty());
    const QJsonObject kept =
        testing::runTask(
            m_client->from(u"attachments"_s).select(u"operation_id"_s).eq(u"id"_s, file).single().execute())
            .row()
            .value();
    // A missing key would be undefined, not null, so this needs the row to survive with its link
    // cleared.
    EXPECT_TRUE(kept.value(u"operation_id"_s).isNull());
}

TEST_F(OperationsTablesOnStack, SignedOutCallersBroadcastOnlyOnFinancingSessionTopics)
{
    const QString session = newId();
    // Only the exact prefix followed by a lowercase id is open. The near misses catch a loose
    // pattern: text before or after, a trailing newline that an end anchor may let through, and
    // "financingX", which matches if the underscore acts as a wildcard.
    const std::pair<QString, bool> topics[] = {
        {u"financing_"_s + session, true},
        {u"financing_"_s + session.toUpper(), false},
        {u"financing_"_s + session + u"x"_s, false},
        {u"financing_"_s + session + u"\n"_s, false},
        {u"xfinancing_"_s + session, false},
        {u"financingX"_s + session, false},
        {u"financing_%"_s, false},
        {u"financing_"_s, false},
        {u"other_"_s + session, false},
        {u"company-"_s + m_mine.companyId, false},
    };
    // The role set here lasts for the whole session, so every question below is answered with
    // anon's rights until the reset.
    testing::SuperuserSession sql(m_stack);
    sql.query("set role anon");
    for (const auto &[topic, open] : topics) {
        for (const bool isPrivate : {false, true}) {
            // Both sides are text, as a boolean cast to text reads "true" or "false". Ten topics
            // asked as public and private make twenty queries, and the private flag must not
            // change the answer.
            const auto answer =
                sql.query("select realtime.can_broadcast($1, $2)::text", {topic, isPrivate ? u"true"_s : u"false"_s});
            EXPECT_EQ(answer.value(0).value(0), open ? u"true"_s : u"false"_s)
                << topic.toStdString() << (isPrivate ? " private" : " public");
        }
    }
    sql.query("reset role");
}

} // namespace
} // namespace korvan
