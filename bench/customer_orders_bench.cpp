// Prints what the customer register and the order list cost with a large company: 10,000 customers and
// 10,000 active orders, each order embedding its customer, store and creator, read through the local
// stack's gateway by the program's own repositories. Median time of several reads, the size of the answer
// and this process's resident memory before and after holding it. Then, with the customers read, the
// customer picker and the customer register open waiting for their answer: the time from the answer's
// arrival to the list painted, with 100 and with 10,000 customers; and the order list, from its holder
// handing over the orders read through the gateway to their cards painted, with 100 and 10,000 orders.
// A list that paints only the rows in view takes at most twice as long for the larger one.

#include "core/widgets/dialogs/picker_dialog.h"
#include "features/customer_orders/blocs/customer_order_list_cubit.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/ui/customer_order_list_screen.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/ui/customers_list_screen.h"
#include "stack_testing.h"
#include "startup_probe.h"

#include <qcoro/qcorofuture.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPromise>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace korvan;

constexpr int kCustomers = 10000;
constexpr int kOrders = 10000;
constexpr int kRuns = 5;

// `count` customers, each with an order, written at once behind the gateway; every order is still open.
korvan::testing::TenantRows companyOf(int count)
{
    return [count](korvan::testing::SuperuserSession &database, const korvan::testing::TestTenant &tenant) {
        database.query("insert into public.customers (company_id, name, phone_number, email)"
                       " select $1::uuid, 'Cliente ' || lpad(n::text, 5, '0'), '333 ' || lpad(n::text, 7, '0'),"
                       " 'cliente' || n || '@example.com' from generate_series(1, $2::int) n",
                       {tenant.companyId, QString::number(count)});
        database.query(
            "insert into public.customer_orders (company_id, store_id, created_by_id, customer_id, order_date,"
            " product_description, price, deposit, status, tags)"
            " select $1::uuid, $2::uuid, $3::uuid, c.id, now() - (c.r || ' minutes')::interval,"
            " 'Prodotto ' || c.r, 10 + c.r % 500, c.r % 20,"
            " (array['to_order', 'ordered', 'arrived'])[1 + c.r % 3], array['tag' || c.r % 7]"
            " from (select id, row_number() over (order by name) r from public.customers"
            " where company_id = $1::uuid) c where c.r <= $4::int",
            {tenant.companyId, tenant.storeId, tenant.staffId, QString::number(count)});
    };
}

struct Measure
{
    qint64 medianMs = 0;
    std::size_t rows = 0;
    long residentBeforeKb = 0;
    long residentAfterKb = 0;
};

// Reads `kRuns` times; the memory is taken around the first read, while its answer is held.
template<typename Read>
Measure measure(Read read)
{
    Measure result;
    std::vector<qint64> times;
    for (int i = 0; i < kRuns; ++i) {
        const long before = host::residentKilobytes();
        QElapsedTimer clock;
        clock.start();
        const auto rows = korvan::testing::runTask(read());
        times.push_back(clock.elapsed());
        if (i == 0) {
            result.residentBeforeKb = before;
            result.residentAfterKb = host::residentKilobytes();
            result.rows = rows.size();
        }
    }
    std::sort(times.begin(), times.end());
    result.medianMs = times[times.size() / 2];
    return result;
}

// The picker's items as the customer section makes them: name over phone and e-mail.
std::vector<PickerItem> pickerItems(const std::vector<CustomerModel> &customers, std::size_t count)
{
    std::vector<PickerItem> items;
    for (std::size_t i = 0; i < std::min(count, customers.size()); ++i) {
        const CustomerModel &customer = customers[i];
        items.push_back(PickerItem{.id = customer.id.value_or(QString()),
                                   .text = customer.name,
                                   .subtitle = customer.phoneNumber + QStringLiteral(" • ") + customer.email,
                                   .icon = KorvanIcon::person});
    }
    return items;
}

// Processes events until the condition holds, without the pauses of a test's wait: the time taken is
// what is measured.
template<typename Condition>
void spinUntil(Condition condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// An answer read through the gateway beforehand, held back until the page waiting for it is on screen;
// `release` hands it over, and the clock starts there.
template<typename T>
class HeldAnswer
{
public:
    explicit HeldAnswer(std::vector<T> rows) : m_rows(std::move(rows)) { m_gate.start(); }

    QCoro::Task<std::vector<T>> answer()
    {
        co_await m_gate.future();
        co_return std::vector<T>(std::move(m_rows));
    }
    void release() { m_gate.finish(); }

private:
    QPromise<void> m_gate;
    std::vector<T> m_rows;
};

// The register's repository answering the held list.
class HeldCustomers final : public CustomerRepository
{
public:
    explicit HeldCustomers(std::vector<CustomerModel> rows) : CustomerRepository(nullptr, {}), held(std::move(rows)) {}

    QCoro::Task<std::vector<CustomerModel>> getCustomers(QString) override { return held.answer(); }

    HeldAnswer<CustomerModel> held;
};

double medianMs(std::vector<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1e6;
}

// From the answer reaching the open picker to its list painted in place; median of several.
double pickerFirstPaintMs(const std::vector<PickerItem> &items)
{
    std::vector<qint64> times;
    for (int i = 0; i < kRuns; ++i) {
        auto held = std::make_shared<HeldAnswer<PickerItem>>(items);
        PickerDialog picker(PickerOptions{.title = QStringLiteral("Seleziona Cliente")},
                            [held](QString) { return held->answer(); });
        picker.resize(480, 640);
        picker.show();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        held->release();
        spinUntil([&] { return picker.shownItems().size() == items.size() && !picker.isSearching(); });
        picker.list()->repaint();
        times.push_back(clock.nsecsElapsed());
    }
    return medianMs(times);
}

// From the answer reaching the open register page to its list painted in place; median of several.
double registerFirstPaintMs(const std::vector<CustomerModel> &customers, const QString &companyId)
{
    const CompanyIdSource company = [companyId] { return std::optional<QString>(companyId); };
    std::vector<qint64> times;
    for (int i = 0; i < kRuns; ++i) {
        auto repository = std::make_shared<HeldCustomers>(customers);
        auto holder = std::make_shared<CustomersListCubit>(repository, company);
        CustomersListScreen screen(holder, true, {});
        screen.resize(1280, 900);
        screen.show();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        repository->held.release();
        spinUntil([&] { return std::size_t(screen.list()->model()->rowCount()) == customers.size(); });
        screen.list()->repaint();
        times.push_back(clock.nsecsElapsed());
    }
    return medianMs(times);
}

// From the orders' list, read through the gateway, reaching the open order list to its cards painted;
// median of several. The clock starts as the holder hands the list over, before the page hears of it.
double orderListFirstPaintMs(const std::shared_ptr<CustomerOrdersRepository> &orders, const CompanyIdSource &company,
                             std::size_t count)
{
    std::vector<qint64> times;
    for (int i = 0; i < kRuns; ++i) {
        auto holder = std::make_shared<CustomerOrderListCubit>(orders, company);
        QElapsedTimer clock;
        QObject::connect(holder.get(), &StateHolder::changed, [&clock, &holder] {
            if (!clock.isValid() && !holder->state().rows.empty())
                clock.start();
        });
        CustomerOrderListScreen screen(holder, {}, {});
        screen.resize(1280, 900);
        screen.show();
        spinUntil(
            [&] { return std::size_t(screen.list()->model()->rowCount()) == count && screen.list()->isVisible(); });
        screen.list()->viewport()->repaint();
        times.push_back(clock.nsecsElapsed());
    }
    return medianMs(times);
}

void printRatio(const char *what, double few, double many)
{
    std::printf("  %s, first paint after the answer (median of %d): %.2f ms at 100 rows, %.2f ms at %d rows;"
                " ratio %.2f: %s\n",
                what, kRuns, few, many, kCustomers, many / few, many <= 2 * few ? "within twice" : "MORE than twice");
}

void print(const char *what, const Measure &m)
{
    std::printf(
        "  %s: %zu rows, median %lld ms over %d reads; resident memory %ld kB, the first answer adding %ld kB\n", what,
        m.rows, static_cast<long long>(m.medianMs), kRuns, m.residentAfterKb, m.residentAfterKb - m.residentBeforeKb);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QString why;
    const std::optional<korvan::testing::StackFacts> facts = korvan::testing::findStack(&why);
    if (!facts) {
        std::printf("customer orders: skipped, %s\n", qPrintable(why));
        return 0;
    }
    const korvan::testing::SeededTenant large =
        korvan::testing::seedTenant(*facts, QStringLiteral("ordersbench"), companyOf(kCustomers));
    const auto client = large.client;
    const QString companyId = large.tenant.companyId;
    const CompanyIdSource company = [companyId] { return std::optional<QString>(companyId); };
    CustomerRepository customers(client, company);
    CustomerOrdersRepository orders(client, company);

    std::printf("customer register and order list, %d customers and %d active orders, through the gateway:\n",
                kCustomers, kOrders);
    print("getCustomers", measure([&] { return customers.getCustomers(companyId); }));
    print("fetchOrders (active)", measure([&] { return orders.fetchOrders(CustomerOrderFilters{}); }));

    const std::vector<CustomerModel> all = korvan::testing::runTask(customers.getCustomers(companyId));
    const std::vector<CustomerModel> few(all.begin(), all.begin() + 100);
    pickerFirstPaintMs(pickerItems(all, 100)); // warms fonts and icons
    printRatio("customer picker", pickerFirstPaintMs(pickerItems(all, 100)),
               pickerFirstPaintMs(pickerItems(all, kCustomers)));
    registerFirstPaintMs(few, companyId); // warms fonts and icons
    printRatio("customer register", registerFirstPaintMs(few, companyId), registerFirstPaintMs(all, companyId));

    const korvan::testing::SeededTenant small =
        korvan::testing::seedTenant(*facts, QStringLiteral("ordersbenchfew"), companyOf(100));
    const QString smallId = small.tenant.companyId;
    const CompanyIdSource smallCompany = [smallId] { return std::optional<QString>(smallId); };
    const auto fewOrders = std::make_shared<CustomerOrdersRepository>(small.client, smallCompany);
    const auto allOrders = std::make_shared<CustomerOrdersRepository>(client, company);
    orderListFirstPaintMs(fewOrders, smallCompany, 100); // warms fonts and icons
    printRatio("order list", orderListFirstPaintMs(fewOrders, smallCompany, 100),
               orderListFirstPaintMs(allOrders, company, kOrders));
    return 0;
}
