/*
 * Drives the order list's cubit against the running stack: orders go in through the repository,
 * and each test waits until the rows, status or tags in the cubit's state match what a screen
 * should show. The fixture notes the status at every change signal, which tells a reload that
 * passed through loading from a quiet one. The search delay runs on a manual clock and passes only
 * when a test advances it, while the stack's answers arrive in their own time and are polled for.
 * Tests that judge statuses clear the record just before the step in question.
 */
#include "core/time/manual_clock.h"
#include "features/customer_orders/blocs/customer_order_list_cubit.h"

#include "orders_on_stack.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Keeps the order of the rows, so a comparison with its result checks the sorting as well as the
// selection.
QStringList productsOf(const std::vector<CustomerOrderModel> &orders)
{
    QStringList products;
    for (const CustomerOrderModel &order : orders)
        products.append(order.productDescription);
    return products;
}

// The order list's holder on the stack, with the search timer on a hand-moved clock.
class CustomerOrderListOnStack : public testing::OrdersOnStack
{
protected:
    void SetUp() override
    {
        // The base must run first: it decides whether there is a stack and supplies m_orders.
        // Without a stack m_list stays null.
        OrdersOnStack::SetUp();
        if (noStack())
            return;
        m_list = std::make_unique<CustomerOrderListCubit>(m_orders, companySource(), m_clock);
        // One entry per change signal, whatever changed, so the same status can appear several
        // times in a row.
        QObject::connect(m_list.get(), &StateHolder::changed, [this] { m_statuses.append(m_list->state().status); });
    }

    CustomerOrderModel stored(const QString &product, CustomerOrderStatus status, int daysAgo = 0)
    {
        CustomerOrderModel order = draft(product, status);
        order.orderDate = order.orderDate.addDays(-daysAgo);
        return OrdersOnStack::stored(order);
    }

    // Compares the whole list, order included, and gives false if it never matches within the
    // wait.
    bool shows(const QStringList &products)
    {
        return testing::waitUntil([&] { return productsOf(m_list->state().rows) == products; });
    }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::unique_ptr<CustomerOrderListCubit> m_list;
    QList<ListStatus> m_statuses;
};

TEST_F(CustomerOrderListOnStack, QuickFiltersAndResetChooseTheOrders)
{
    // Each order has its own day, so the expected sequences below are unambiguous: newest order
    // date first.
    stored(u"Annullato"_s, CustomerOrderStatus::cancelled, 2);
    stored(u"Consegnato"_s, CustomerOrderStatus::delivered, 1);
    stored(u"Nuovo"_s, CustomerOrderStatus::toOrder);
    testing::runTask(m_list->init());
    // A reload an insert announced may overtake the first load; the newest answer is the one shown.
    EXPECT_TRUE(shows({u"Nuovo"_s}));
    EXPECT_TRUE(testing::waitUntil([this] { return m_list->state().status == ListStatus::ready; }));

    m_list->setQuickFilter(CustomerOrderQuickFilter::all);
    EXPECT_TRUE(shows({u"Nuovo"_s, u"Consegnato"_s, u"Annullato"_s}));
    EXPECT_FALSE(m_list->state().context.hasAdvancedFilters());

    // Both ends are yesterday and both count, so just the order dated one day back remains.
    m_list->setDateRange(std::pair(QDate::currentDate().addDays(-1), QDate::currentDate().addDays(-1)));
    EXPECT_TRUE(m_list->state().context.hasAdvancedFilters());
    EXPECT_TRUE(shows({u"Consegnato"_s}));

    // Reset returns to the active quick filter, not to all, so the delivered and the cancelled
    // order disappear again.
    m_list->resetFilters();
    EXPECT_FALSE(m_list->state().context.hasAdvancedFilters());
    EXPECT_EQ(m_list->state().context.quickFilter, CustomerOrderQuickFilter::active);
    EXPECT_TRUE(shows({u"Nuovo"_s}));
}

TEST_F(CustomerOrderListOnStack, ABurstOfTypingSearchesOnceAfterThePause)
{
    stored(u"Cover rossa"_s, CustomerOrderStatus::toOrder);
    stored(u"Cavo"_s, CustomerOrderStatus::toOrder, 1);
    testing::runTask(m_list->init());
    // The reloads the two inserts announced may still be under way.
    ASSERT_TRUE(shows({u"Cover rossa"_s, u"Cavo"_s}));
    ASSERT_TRUE(testing::waitUntil([this] { return m_list->state().status == ListStatus::ready; }));
    // The settled state was awaited first; a loading status from init() arriving after this would
    // spoil the count.
    m_statuses.clear();

    m_list->setSearchTerm(u"c"_s);
    m_list->setSearchTerm(u"co"_s);
    m_list->setSearchTerm(u"cov"_s);
    // The clock stands still between the keystrokes, so separate timers would all fall due
    // together. A single loading entry therefore shows that each keystroke replaced the wait
    // before it.
    m_clock->advance(CustomerOrderListCubit::kSearchDelay - std::chrono::milliseconds(1));
    EXPECT_FALSE(m_statuses.contains(ListStatus::loading));
    m_clock->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(shows({u"Cover rossa"_s}));
    EXPECT_EQ(m_statuses.count(ListStatus::loading), 1);
    EXPECT_EQ(m_list->state().context.searchTerm, u"cov"_s);

    // A term of blanks is kept as no term at all, and that shows at once, without advancing the
    // clock.
    m_list->setSearchTerm(u"   "_s);
    EXPECT_FALSE(m_list->state().context.searchTerm);
}

TEST_F(CustomerOrderListOnStack, WritesFromAnyScreenReloadTheListQuietly)
{
    testing::runTask(m_list->init());
    m_list->toggleTagFilter(u"vetrina"_s);
    EXPECT_EQ(m_list->state().context.tags, QStringList{u"vetrina"_s});
    m_list->toggleTagFilter(u"vetrina"_s);
    EXPECT_TRUE(m_list->state().context.tags.isEmpty());
    ASSERT_TRUE(testing::waitUntil([this] { return m_list->state().status == ListStatus::ready; }));
    m_statuses.clear();

    CustomerOrderModel tagged = draft(u"Da altra schermata"_s);
    tagged.tags = {u"vetrina"_s};
    // Written through the repository, not the list, which has to learn of it from the repository's
    // announcement.
    testing::runTask(m_orders->insertOrder(tagged));
    EXPECT_TRUE(shows({u"Da altra schermata"_s}));
    EXPECT_TRUE(testing::waitUntil([this] { return m_list->state().availableTags == QStringList{u"vetrina"_s}; }));
    EXPECT_FALSE(m_statuses.contains(ListStatus::loading));
}

TEST_F(CustomerOrderListOnStack, AQuickStatusChangeKeepsWhatAnotherScreenStoredMeanwhile)
{
    const CustomerOrderModel listed = stored(u"Auricolari"_s, CustomerOrderStatus::toOrder);
    testing::runTask(m_list->init());

    // From here on `listed` is out of date. Storing it whole with the new status would wipe the
    // notes and the notified flag.
    CustomerOrderModel edited = listed;
    edited.notes = u"Cliente richiama"_s;
    edited.customerNotified = true;
    testing::runTask(m_orders->updateOrder(edited));

    testing::runTask(m_list->quickUpdateStatus(listed, CustomerOrderStatus::ordered));
    const CustomerOrderModel now = testing::runTask(m_orders->getOrderById(*listed.id)).value();
    EXPECT_EQ(now.status, CustomerOrderStatus::ordered);
    EXPECT_EQ(now.notes, u"Cliente richiama"_s);
    EXPECT_TRUE(now.customerNotified);
    // The write is finished, but the list's own reload may still be on its way.
    EXPECT_TRUE(testing::waitUntil([this] {
        return !m_list->state().rows.empty() && m_list->state().rows.front().status == CustomerOrderStatus::ordered;
    }));
}

TEST_F(CustomerOrderListOnStack, AClosedListNeitherLoadsNorSearches)
{
    testing::runTask(m_list->init());
    // Leaves a search waiting, which close() must drop; the full delay below would otherwise start
    // it.
    m_list->setSearchTerm(u"x"_s);
    m_list->close();
    m_statuses.clear();
    m_clock->advance(CustomerOrderListCubit::kSearchDelay);
    stored(u"Dopo la chiusura"_s, CustomerOrderStatus::toOrder);
    // Delivers queued signals, so a list still listening to the insert would have a chance to
    // react.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_statuses.isEmpty());
}

} // namespace
} // namespace korvan
