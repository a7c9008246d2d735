// Prints what the customer register and the order list cost with a large company: 10,000 customers and
// 10,000 active orders, each order embedding its customer, store and creator, read through the local
// stack's gateway by the program's own repositories. Median time of several reads, the size of the answer
// and this process's resident memory before and after holding it. Then the first paint of the customer
// picker and of the customer register once their answer is in, with 100 and with 10,000 customers: a list
// that builds only the rows in view takes at most twice as long for the larger one.

#include "core/widgets/dialogs/picker_dialog.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/ui/customers_list_screen.h"
#include "stack_testing.h"
#include "startup_probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using namespace korvan;

constexpr int kCustomers = 10000;
constexpr int kOrders = 10000;
constexpr int kRuns = 5;

// The customers and their orders written at once behind the gateway; every order is still open.
void fillCompany(korvan::testing::SuperuserSession &database, const korvan::testing::TestTenant &tenant)
{
    database.query("insert into public.customers (company_id, name, phone_number, email)"
                   " select $1::uuid, 'Cliente ' || lpad(n::text, 5, '0'), '333 ' || lpad(n::text, 7, '0'),"
                   " 'cliente' || n || '@example.com' from generate_series(1, $2::int) n",
                   {tenant.companyId, QString::number(kCustomers)});
    database.query("insert into public.customer_orders (company_id, store_id, created_by_id, customer_id, order_date,"
                   " product_description, price, deposit, status, tags)"
                   " select $1::uuid, $2::uuid, $3::uuid, c.id, now() - (c.r || ' minutes')::interval,"
                   " 'Prodotto ' || c.r, 10 + c.r % 500, c.r % 20,"
                   " (array['to_order', 'ordered', 'arrived'])[1 + c.r % 3], array['tag' || c.r % 7]"
                   " from (select id, row_number() over (order by name) r from public.customers"
                   " where company_id = $1::uuid) c where c.r <= $4::int",
                   {tenant.companyId, tenant.storeId, tenant.staffId, QString::number(kOrders)});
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

// From the picker's opening with its answer at hand to its list painted in place; median of several.
qint64 pickerFirstPaintMs(const std::vector<PickerItem> &items)
{
    std::vector<qint64> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        PickerDialog picker(PickerOptions{.title = QStringLiteral("Seleziona Cliente")}, PickerDialog::searchIn(items));
        picker.resize(480, 640);
        picker.show();
        korvan::testing::waitUntil([&] { return picker.shownItems().size() == items.size() && !picker.isSearching(); });
        picker.list()->repaint();
        QApplication::processEvents();
        times.push_back(clock.elapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// From the register page's creation over a loaded holder to its list painted in place; median of several.
qint64 registerFirstPaintMs(const std::shared_ptr<CustomersListCubit> &holder, std::size_t rows)
{
    std::vector<qint64> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        CustomersListScreen screen(holder, true, {});
        screen.resize(1280, 900);
        screen.show();
        korvan::testing::waitUntil([&] { return std::size_t(screen.list()->count()) == rows; });
        screen.list()->repaint();
        QApplication::processEvents();
        times.push_back(clock.elapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A holder of the company's customers, loaded as after sign-in.
std::shared_ptr<CustomersListCubit> loadedRegister(const std::shared_ptr<supabase::Client> &client, const QString &companyId)
{
    const CompanyIdSource company = [companyId] { return std::optional<QString>(companyId); };
    auto holder = std::make_shared<CustomersListCubit>(std::make_shared<CustomerRepository>(client, company), company);
    korvan::testing::runTask(holder->loadCustomers());
    return holder;
}

void printRatio(const char *what, qint64 few, qint64 many)
{
    std::printf("  %s, first paint after the answer (median of %d): %lld ms at 100 rows, %lld ms at %d rows: %s\n", what,
                kRuns, static_cast<long long>(few), static_cast<long long>(many), kCustomers,
                many <= 2 * std::max<qint64>(few, 1) ? "within twice" : "MORE than twice");
}

void print(const char *what, const Measure &m)
{
    std::printf("  %s: %zu rows, median %lld ms over %d reads; resident memory %ld kB, the first answer adding %ld kB\n",
                what, m.rows, static_cast<long long>(m.medianMs), kRuns, m.residentAfterKb,
                m.residentAfterKb - m.residentBeforeKb);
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
        korvan::testing::seedTenant(*facts, QStringLiteral("ordersbench"), fillCompany);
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
    pickerFirstPaintMs(pickerItems(all, 100)); // warms fonts and icons
    const qint64 fewPicked = pickerFirstPaintMs(pickerItems(all, 100));
    printRatio("customer picker", fewPicked, pickerFirstPaintMs(pickerItems(all, kCustomers)));

    // The register of a small shop beside the large one.
    const auto small = korvan::testing::seedTenant(
        *facts, QStringLiteral("ordersbenchsmall"), [](auto &database, const auto &shop) {
            database.query("insert into public.customers (company_id, name)"
                           " select $1::uuid, 'Cliente ' || n from generate_series(1, 100) n",
                           {shop.companyId});
        });
    const auto smallRegister = loadedRegister(small.client, small.tenant.companyId);
    registerFirstPaintMs(smallRegister, 100); // warms fonts and icons
    const qint64 fewListed = registerFirstPaintMs(smallRegister, 100);
    printRatio("customer register", fewListed, registerFirstPaintMs(loadedRegister(client, companyId), kCustomers));
    return 0;
}
