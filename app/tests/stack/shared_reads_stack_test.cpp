// Identical table reads in flight at the same time share one request, but never across a write or a realtime
// frame: checked through a relay that counts the requests and holds every customer read back a while, so the
// first read is still out when the next one starts.

#include "loopback_proxy.h"
#include "stack_testing.h"

#include <supabase/client.h>

#include <gtest/gtest.h>

#include <functional>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

class SharedReadsOnStack : public testing::StackTest
{
public:
    // A customer saved through this program's client.
    void saveHere(const QString &name) const
    {
        (void)testing::runTask(m_client->from(u"customers"_s)
                                   .insert(QJsonObject{{"company_id", m_tenant.companyId}, {"name", name}})
                                   .execute());
    }

    // A customer saved by someone else, then a frame heard on a realtime channel of this client.
    void saveElsewhereThenHearAFrame(const QString &name) const
    {
        (void)testing::StackAdmin(m_stack).insert(u"customers"_s, {{"company_id", m_tenant.companyId}, {"name", name}});
        supabase::RealtimeChannel *channel = m_client->channel(u"shared-reads"_s);
        channel->subscribe();
        ASSERT_TRUE(testing::waitUntil([channel] { return channel->status() == supabase::ChannelStatus::subscribed; }));
    }

protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        const testing::StackAdmin admin(m_stack);
        m_tenant = admin.createTenant(u"sharedreads"_s);
        m_relay = std::make_unique<testing::LoopbackProxy>(m_stack.baseUrl());
        m_relay->setRules([](const QString &method, const QString &path) {
            return testing::LoopbackProxy::Rule{
                method == u"GET"_s && path.startsWith(u"/rest/v1/customers?"_s) ? 400ms : 0ms, 0};
        });
        m_client = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password, m_relay->url());
    }

    [[nodiscard]] QCoro::Task<supabase::QueryResult> readCustomers() const
    {
        return m_client->from(u"customers"_s).select(u"id, name"_s).eq(u"company_id"_s, m_tenant.companyId).execute();
    }

    [[nodiscard]] int customerReads() const
    {
        return int(m_relay->requests().filter(u"GET /rest/v1/customers?"_s).size());
    }

    static QStringList names(const supabase::QueryResult &result)
    {
        QStringList list;
        for (const QJsonValue &row : result.rows())
            list << row[u"name"_s].toString();
        return list;
    }

    testing::TestTenant m_tenant;
    std::unique_ptr<testing::LoopbackProxy> m_relay;
    std::shared_ptr<supabase::Client> m_client;
};

TEST_F(SharedReadsOnStack, TwoIdenticalReadsAtOnceGoOutOnceAndBothGetTheRows)
{
    saveHere(u"Anna"_s);
    auto first = readCustomers();
    auto second = readCustomers();
    EXPECT_EQ(names(testing::runTask(std::move(first))), QStringList{u"Anna"_s});
    EXPECT_EQ(names(testing::runTask(std::move(second))), QStringList{u"Anna"_s});
    EXPECT_EQ(customerReads(), 1);
}

// How a customer arrives between the first read and the second: saved here, or saved elsewhere and announced.
struct Between
{
    const char *name;
    std::function<void(const SharedReadsOnStack &, const QString &)> save;
};

class SharedReadsAcross : public SharedReadsOnStack, public ::testing::WithParamInterface<Between>
{};

// A read sent after a save, or after a realtime frame, must see what came before it: it never receives the
// answer of the read still out from before.
TEST_P(SharedReadsAcross, AReadAfterItGoesOutAgainAndSeesTheNewRow)
{
    auto before = readCustomers();
    GetParam().save(*this, u"Bruno"_s);
    auto after = readCustomers();
    (void)testing::runTask(std::move(before));
    EXPECT_EQ(names(testing::runTask(std::move(after))), QStringList{u"Bruno"_s});
    EXPECT_EQ(customerReads(), 2);
}

// The read that goes out while a save is still on its way may be served before the save commits; a read
// started once the save has answered must not take that answer.
TEST_F(SharedReadsOnStack, AReadAfterASaveAnsweredGoesOutAgainThoughTheSaveWasSentFirst)
{
    auto saving = m_client->from(u"customers"_s)
                      .insert(QJsonObject{{"company_id", m_tenant.companyId}, {"name", u"Carla"_s}})
                      .execute();
    auto during = readCustomers();
    (void)testing::runTask(std::move(saving));
    auto after = readCustomers();
    (void)testing::runTask(std::move(during));
    EXPECT_EQ(names(testing::runTask(std::move(after))), QStringList{u"Carla"_s});
    EXPECT_EQ(customerReads(), 2);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, SharedReadsAcross,
                         ::testing::Values(Between{"SavedHere", &SharedReadsOnStack::saveHere},
                                           Between{"SavedElsewhereAndAnnounced",
                                                   &SharedReadsOnStack::saveElsewhereThenHearAFrame}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace korvan
