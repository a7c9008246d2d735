// The order repository on rows the stack never hands out (it stamps every order's creation): played by a
// canned backend.
#include "canned_http_server.h"
#include "core/time/manual_clock.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "run_task.h"

#include <supabase/client.h>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Pins the order in which a date is chosen for a row: the order's own date first, then the
// creation stamp, and the injected clock just for a row that has neither.
TEST(CustomerOrdersRepositoryRows, AnOrderWithoutAnyDateIsDatedWithTheRepositorysClock)
{
    testing::CannedHttpServer backend({.body = R"([
        {"id": "dated", "order_date": "2025-03-04T05:06:07Z", "created_at": "2025-01-01T00:00:00Z"},
        {"id": "created", "created_at": "2025-01-02T03:04:05Z"},
        {"id": "bare"}])",
                                       .contentRange = "0-2/3"});
    supabase::ClientOptions options;
    // No token refresh should run in the background while the canned answer is being read.
    options.autoRefreshToken = false;
    const auto client = std::make_shared<supabase::Client>(backend.url(), u"publishable"_s, options);
    // The reading lies in a different year from both dates in the rows, so a date taken from the
    // wrong source cannot pass by chance.
    const QDateTime reading(QDate(2026, 7, 8), QTime(9, 10));
    CustomerOrdersRepository repository(
        client, [] { return std::optional(u"c1"_s); }, std::make_shared<ManualClock>(reading));

    const std::vector<CustomerOrderModel> orders = testing::runTask(repository.fetchOrders({}));

    // The size is asserted, not just expected, because the lines below index all three rows.
    ASSERT_EQ(orders.size(), 3U);
    EXPECT_EQ(orders[0].orderDate, QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC));
    EXPECT_EQ(orders[1].orderDate, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(orders[2].orderDate, reading);
}

} // namespace
} // namespace korvan
