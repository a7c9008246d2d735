/*
 * Sends rows straight to the customer_orders table of a running backend as one shop's signed-in
 * client, and checks what the backend fills in, embeds, refuses and finds. SetUp stores one
 * customer first, because the rows that order() builds carry its id next to the shop's own
 * company, store and staff ids. insert() sends a row and hands back the stored one, so a test can
 * compare what it asked for with what the table kept.
 */
#include "core/data/app_exception.h"

#include "two_shops_on_stack.h"

#include <supabase/client.h>
#include <supabase/query_builder.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The orders table as two shops reach it: each writes and reads only its own orders, which point only
// at its own customers, stores and staff.
class CustomerOrdersTableOnStack : public testing::TwoShopsOnStack
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: m_client and m_mine, used just below, are not filled
        // in here. Without a stack the customer id stays empty.
        TwoShopsOnStack::SetUp();
        if (noStack())
            return;
        m_customerId =
            insert(m_client, u"customers"_s, QJsonObject{{u"company_id"_s, m_mine.companyId}, {u"name"_s, u"mario"_s}})
                .value(u"id"_s)
                .toString();
    }

    // Asking for the inserted row back in the same request is what makes values set by the backend
    // visible, such as the id, the default status and the times.
    static QJsonObject insert(const std::shared_ptr<supabase::Client> &client, const QString &table, QJsonObject row)
    {
        return testing::runTask(client->from(table).insert(row).select(u"*"_s).single().execute()).row().value();
    }

    QJsonObject order(QJsonObject extra = {})
    {
        QJsonObject row{{u"company_id"_s, m_mine.companyId},
                        {u"customer_id"_s, m_customerId},
                        {u"store_id"_s, m_mine.storeId},
                        {u"created_by_id"_s, m_mine.staffId},
                        {u"product_description"_s, u"cover"_s}};
        // Inserting a key that is already there replaces its value, so an extra wins over the
        // defaults above, while a new key such as "quantity" is simply added.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return row;
    }

    QString m_customerId;
};

TEST_F(CustomerOrdersTableOnStack, EmbedsCustomerStoreCreatorAndFilesAndKeepsItsOwnTimes)
{
    // The row names neither a status nor a quantity, so the next two checks read the backend's own
    // defaults. The creation time sent is deliberately old, to show whether it gets through.
    const QJsonObject stored =
        insert(m_client, u"customer_orders"_s, order({{u"created_at"_s, u"2000-01-01T00:00:00Z"_s}}));
    EXPECT_EQ(stored.value(u"status"_s), u"to_order"_s);
    EXPECT_EQ(stored.value(u"quantity"_s).toInt(), 1);
    // The time sent was in the year 2000, so a later year proves it was replaced. Text that does
    // not parse gives an invalid date with year 0, which fails here too.
    EXPECT_GT(QDateTime::fromString(stored.value(u"created_at"_s).toString(), Qt::ISODate).date().year(), 2000)
        << "the creation time is the backend's";
    const QString id = stored.value(u"id"_s).toString();
    insert(m_client, u"attachments"_s,
           QJsonObject{{u"company_id"_s, m_mine.companyId}, {u"customer_order_id"_s, id}, {u"name"_s, u"foto"_s}});

    // One request fetches the order with its related rows. The order points at its customer, store
    // and creator, so each comes back as a single object; attachments point at the order, so they
    // come back as an array.
    const QJsonObject read =
        testing::runTask(m_client->from(u"customer_orders"_s)
                             .select(u"*,customers(*),stores(name),staff_members(name),attachments(*)"_s)
                             .eq(u"id"_s, id)
                             .single()
                             .execute())
            .row()
            .value();
    EXPECT_EQ(read.value(u"customers"_s).toObject().value(u"name"_s), u"mario"_s);
    EXPECT_TRUE(read.value(u"stores"_s).isObject());
    EXPECT_TRUE(read.value(u"staff_members"_s).isObject());
    EXPECT_EQ(read.value(u"attachments"_s).toArray().size(), 1);

    const QString before = read.value(u"updated_at"_s).toString();
    const QJsonObject changed = testing::runTask(m_client->from(u"customer_orders"_s)
                                                     .update(QJsonObject{{u"status"_s, u"ordered"_s}})
                                                     .eq(u"id"_s, id)
                                                     .select(u"*"_s)
                                                     .single()
                                                     .execute())
                                    .row()
                                    .value();
    // The update sent nothing but a status, so a new updated_at can come from the backend alone,
    // while the creation time must stay as first stored.
    EXPECT_NE(changed.value(u"updated_at"_s).toString(), before);
    EXPECT_EQ(changed.value(u"created_at"_s), stored.value(u"created_at"_s));
}

TEST_F(CustomerOrdersTableOnStack, RefusesUnknownStatusesPreferencesAndQuantitiesBelowOne)
{
    // Each row has one wrong value on top of the defaults that the other tests insert with
    // success, so a refusal can be put down to that value.
    const QJsonObject bad[] = {
        order({{u"status"_s, u"lost"_s}}),
        order({{u"contact_preference"_s, u"pigeon"_s}}),
        order({{u"quantity"_s, 0}}),
    };
    for (const QJsonObject &row : bad)
        EXPECT_FALSE(failureOf([&] { insert(m_client, u"customer_orders"_s, row); }).isEmpty());
}

TEST_F(CustomerOrdersTableOnStack, TagsOverlapAnyOfTheAskedTags)
{
    // The first order shares "vip" with the asked tags, the second shares "cover" and the third
    // shares none, so two are expected. A filter that wanted both tags on one order would find
    // none. The query names no company and counts whatever the shop can read.
    insert(m_client, u"customer_orders"_s, order({{u"tags"_s, QJsonArray{u"urgente"_s, u"vip"_s}}}));
    insert(m_client, u"customer_orders"_s, order({{u"tags"_s, QJsonArray{u"cover"_s}}}));
    insert(m_client, u"customer_orders"_s, order({{u"tags"_s, QJsonArray{u"altro"_s}}}));
    const auto found = testing::runTask(m_client->from(u"customer_orders"_s)
                                            .select(u"tags"_s)
                                            .overlaps(u"tags"_s, QStringList{u"vip"_s, u"cover"_s})
                                            .execute());
    EXPECT_EQ(found.data.toArray().size(), 2);
}

} // namespace
} // namespace korvan
