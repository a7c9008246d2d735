#include "core/data/app_exception.h"

#include "stack_testing.h"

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
class CustomerOrdersTableOnStack : public testing::StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        const testing::StackAdmin admin(m_stack);
        m_mine = admin.createTenant(u"orders"_s);
        m_theirs = admin.createTenant(u"otherorders"_s);
        m_client = testing::signedInClient(m_stack, m_mine.user.email, m_mine.user.password);
        m_theirClient = testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password);
        m_customerId = insert(m_client, u"customers"_s,
                              QJsonObject{{u"company_id"_s, m_mine.companyId}, {u"name"_s, u"mario"_s}})
                           .value(u"id"_s).toString();
    }

    static QJsonObject insert(const std::shared_ptr<supabase::Client> &client, const QString &table, QJsonObject row)
    {
        return testing::runTask(client->from(table).insert(row).select(u"*"_s).single().execute()).row().value();
    }

    QJsonObject order(QJsonObject extra = {})
    {
        QJsonObject row{{u"company_id"_s, m_mine.companyId}, {u"customer_id"_s, m_customerId},
                        {u"store_id"_s, m_mine.storeId}, {u"created_by_id"_s, m_mine.staffId},
                        {u"product_description"_s, u"cover"_s}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return row;
    }

    static QString failureOf(const std::function<void()> &write)
    {
        try {
            write();
        } catch (const std::exception &error) {
            return errorText(error);
        }
        return {};
    }

    testing::TestTenant m_mine;
    testing::TestTenant m_theirs;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<supabase::Client> m_theirClient;
    QString m_customerId;
};

TEST_F(CustomerOrdersTableOnStack, EmbedsCustomerStoreCreatorAndFilesAndKeepsItsOwnTimes)
{
    KORVAN_USE_STACK(m_stack);
    const QJsonObject stored = insert(m_client, u"customer_orders"_s,
                                      order({{u"created_at"_s, u"2000-01-01T00:00:00Z"_s}}));
    EXPECT_EQ(stored.value(u"status"_s), u"to_order"_s);
    EXPECT_EQ(stored.value(u"quantity"_s).toInt(), 1);
    EXPECT_GT(QDateTime::fromString(stored.value(u"created_at"_s).toString(), Qt::ISODate).date().year(), 2000)
        << "the creation time is the backend's";
    const QString id = stored.value(u"id"_s).toString();
    insert(m_client, u"attachments"_s,
           QJsonObject{{u"company_id"_s, m_mine.companyId}, {u"customer_order_id"_s, id}, {u"name"_s, u"foto"_s}});

    const QJsonObject read = testing::runTask(
        m_client->from(u"customer_orders"_s)
            .select(u"*,customers(*),stores(name),staff_members(name),attachments(*)"_s)
            .eq(u"id"_s, id).single().execute()).row().value();
    EXPECT_EQ(read.value(u"customers"_s).toObject().value(u"name"_s), u"mario"_s);
    EXPECT_TRUE(read.value(u"stores"_s).isObject());
    EXPECT_TRUE(read.value(u"staff_members"_s).isObject());
    EXPECT_EQ(read.value(u"attachments"_s).toArray().size(), 1);

    const QString before = read.value(u"updated_at"_s).toString();
    const QJsonObject changed = testing::runTask(m_client->from(u"customer_orders"_s)
                                                     .update(QJsonObject{{u"status"_s, u"ordered"_s}})
                                                     .eq(u"id"_s, id).select(u"*"_s).single().execute()).row().value();
    EXPECT_NE(changed.value(u"updated_at"_s).toString(), before);
    EXPECT_EQ(changed.value(u"created_at"_s), stored.value(u"created_at"_s));
}

TEST_F(CustomerOrdersTableOnStack, RefusesUnknownStatusesPreferencesAndQuantitiesBelowOne)
{
    KORVAN_USE_STACK(m_stack);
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
    KORVAN_USE_STACK(m_stack);
    insert(m_client, u"customer_orders"_s, order({{u"tags"_s, QJsonArray{u"urgente"_s, u"vip"_s}}}));
    insert(m_client, u"customer_orders"_s, order({{u"tags"_s, QJsonArray{u"cover"_s}}}));
    insert(m_client, u"customer_orders"_s, order({{u"tags"_s, QJsonArray{u"altro"_s}}}));
    const auto found = testing::runTask(m_client->from(u"customer_orders"_s)
                                            .select(u"tags"_s)
                                            .overlaps(u"tags"_s, QStringList{u"vip"_s, u"cover"_s})
                                            .execute());
    EXPECT_EQ(found.data.toArray().size(), 2);
}

TEST_F(CustomerOrdersTableOnStack, AnotherShopNeitherReadsNorPointsAtMyRows)
{
    KORVAN_USE_STACK(m_stack);
    const QString id = insert(m_client, u"customer_orders"_s, order()).value(u"id"_s).toString();

    for (const QString &table : {u"customer_orders"_s, u"customers"_s}) {
        const auto seen = testing::runTask(m_theirClient->from(table).select(u"id"_s).execute());
        EXPECT_TRUE(seen.data.toArray().isEmpty()) << table.toStdString();
    }
    const auto removed = testing::runTask(
        m_theirClient->from(u"customer_orders"_s).remove().eq(u"id"_s, id).select(u"id"_s).execute());
    EXPECT_TRUE(removed.data.toArray().isEmpty());

    // Their order may not name my customer, my store or my staff; nor may their file name my order.
    const QJsonObject theirs{{u"company_id"_s, m_theirs.companyId}};
    const std::pair<QString, QString> references[] = {
        {u"customer_id"_s, m_customerId}, {u"store_id"_s, m_mine.storeId}, {u"created_by_id"_s, m_mine.staffId}};
    for (const auto &[column, value] : references) {
        QJsonObject row = theirs;
        row.insert(column, value);
        EXPECT_FALSE(failureOf([&] { insert(m_theirClient, u"customer_orders"_s, row); }).isEmpty())
            << column.toStdString();
    }
    QJsonObject file = theirs;
    file.insert(u"name"_s, u"x"_s);
    file.insert(u"customer_order_id"_s, id);
    EXPECT_FALSE(failureOf([&] { insert(m_theirClient, u"attachments"_s, file); }).isEmpty());
    file.remove(u"customer_order_id"_s);
    file.insert(u"customer_id"_s, m_customerId);
    EXPECT_FALSE(failureOf([&] { insert(m_theirClient, u"attachments"_s, file); }).isEmpty());

    const auto mine = testing::runTask(m_client->from(u"customer_orders"_s).select(u"id"_s).execute());
    EXPECT_EQ(mine.data.toArray().size(), 1);
}

TEST_F(CustomerOrdersTableOnStack, SignedOutCallersReachNeitherTable)
{
    KORVAN_USE_STACK(m_stack);
    const auto anonymous =
        std::make_shared<supabase::Client>(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
    for (const QString &table : {u"customer_orders"_s, u"customers"_s})
        EXPECT_FALSE(failureOf([&] {
            (void)testing::runTask(anonymous->from(table).select(u"id"_s).execute());
        }).isEmpty()) << table.toStdString();
}

} // namespace
} // namespace korvan
