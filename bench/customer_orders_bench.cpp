// Prints what the customer register and the order list cost with a large company: 10,000 customers and
// 10,000 active orders, each order embedding its customer, store and creator, read through the local
// stack's gateway by the program's own repositories. Median time of several reads, the size of the answer
// and this process's resident memory before and after holding it. Then the register and the order list
// opened as a user opens them, from the page sending its request to its list painted, with 100 and with 10,000
// rows; the 10,000-row figures against the whole list's SQL as the gateway plans it in one statement with no cap on
// an answer, sent straight over libpq under the same role and claims and returning the same JSON, the two taking
// turns, as RATIO lines (the aim is 3 or less).
// Then the customer picker from the answer's arrival to its list painted, with 100 and 10,000 customers.

#include "core/widgets/dialogs/picker_dialog.h"
#include "direct_sql.h"
#include "features/customer_orders/blocs/customer_order_list_cubit.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/ui/customer_order_list_screen.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/ui/customers_list_screen.h"
#include "loopback_proxy.h"
#include "stack_testing.h"
#include "startup_probe.h"

#include "db/pg_pool.h"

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

// Processes events as they come until the condition holds, without the pauses of a test's wait: the time
// taken is what is measured. Waiting rather than spinning leaves the cores to the gateway and the database.
template<typename Condition>
void spinUntil(Condition condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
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

// From the register page opening, which sends its request, to its list painted, in nanoseconds.
qint64 registerFromRequestNs(const korvan::testing::SeededTenant &company, std::size_t count)
{
    const QString companyId = company.tenant.companyId;
    const CompanyIdSource source = [companyId] { return std::optional<QString>(companyId); };
    auto holder =
        std::make_shared<CustomersListCubit>(std::make_shared<CustomerRepository>(company.client, source), source);
    QElapsedTimer clock;
    clock.start();
    CustomersListScreen screen(holder, true, {});
    screen.resize(1280, 900);
    screen.show();
    spinUntil([&] { return std::size_t(screen.list()->model()->rowCount()) == count; });
    screen.list()->repaint();
    return clock.nsecsElapsed();
}

// From the order list opening, which sends its request, to its cards painted, in nanoseconds.
qint64 orderListFromRequestNs(const korvan::testing::SeededTenant &company, std::size_t count)
{
    const QString companyId = company.tenant.companyId;
    const CompanyIdSource source = [companyId] { return std::optional<QString>(companyId); };
    auto holder = std::make_shared<CustomerOrderListCubit>(
        std::make_shared<CustomerOrdersRepository>(company.client, source), source);
    QElapsedTimer clock;
    clock.start();
    CustomerOrderListScreen screen(holder, {}, {});
    screen.resize(1280, 900);
    screen.show();
    spinUntil([&] { return std::size_t(screen.list()->model()->rowCount()) == count && screen.list()->isVisible(); });
    screen.list()->viewport()->repaint();
    return clock.nsecsElapsed();
}

// The whole set's statement `read` lists, as the gateway plans it with no cap on an answer, run as the tenant's admin:
// the read is made once through a counting relay to learn its first request, which without its page's limit asks
// for every row of the list in the list's order.
template<typename Read>
gateway::DirectStatement statementOf(const korvan::testing::StackFacts &facts, gateway::GatewayConfig config,
                                     const gateway::rest::SchemaCache &cache,
                                     const korvan::testing::SeededTenant &company, const QString &table, Read read)
{
    korvan::testing::LoopbackProxy proxy(facts.baseUrl());
    const auto client =
        korvan::testing::signedInClient(facts, company.tenant.user.email, company.tenant.user.password, proxy.url());
    read(client);
    const QString prefix = QStringLiteral("GET /rest/v1/") + table + QLatin1Char('?');
    const auto sent = std::find_if(proxy.requests().begin(), proxy.requests().end(),
                                   [&prefix](const QString &request) { return request.startsWith(prefix); });
    const qsizetype question = sent->indexOf(QLatin1Char('?'));
    QStringList params = sent->mid(question + 1).split(QLatin1Char('&'));
    params.removeIf([](const QString &param) {
        return param.startsWith(QLatin1String("limit=")) || param.startsWith(QLatin1String("offset="));
    });
    config.restLimits.maxRows = 0;
    const QByteArray token = client->auth().currentSession()->accessToken.toUtf8();
    return gateway::directStatement(
        config, cache,
        gateway::restRequest("GET", (sent->mid(4, question - 3) + params.join(QLatin1Char('&'))).toUtf8(),
                             {{"apikey", facts.publishableKey}, {"Authorization", "Bearer " + token}}));
}

struct AgainstDirect
{
    double fewMs = 0;
    double manyMs = 0;
    double directMs = -1;
    qsizetype bytes = 0;
};

// A list opened with 100 rows, then with 10,000 alternating with the whole list's JSON taken straight from the
// database, so that a drift of the machine's load (or the stack still busy with the seeding) weighs on both
// sides alike; medians of several, after one of each to warm up.
template<typename OpenList>
AgainstDirect againstDirect(const gateway::GatewayConfig &config, const gateway::DirectStatement &statement,
                            OpenList openList, const korvan::testing::SeededTenant &few,
                            const korvan::testing::SeededTenant &many, std::size_t count)
{
    AgainstDirect result;
    gateway::PreparedDirect direct(config, statement);
    QByteArray json;
    std::vector<qint64> fewTimes, manyTimes, directTimes;
    for (int i = 0; i <= kRuns && direct.isReady(); ++i) {
        fewTimes.push_back(openList(few, 100));
        QElapsedTimer clock;
        clock.start();
        if (!direct.run(&json, 2))
            return result;
        directTimes.push_back(clock.nsecsElapsed());
        manyTimes.push_back(openList(many, count));
        if (i == 0) {
            fewTimes.clear();
            manyTimes.clear();
            directTimes.clear();
        }
    }
    if (directTimes.empty())
        return result;
    return {medianMs(fewTimes), medianMs(manyTimes), medianMs(directTimes), json.size()};
}

// False, with no figure printed, when the direct side failed: a ratio over a missing time would read as met.
bool printAgainstDirect(const char *what, const char *figure, const AgainstDirect &m)
{
    if (m.directMs < 0) {
        std::printf("customer_orders_bench: %s, the whole list's SQL straight over libpq failed\n", what);
        return false;
    }
    std::printf("  %s, from the request to the list painted (median of %d): %.1f ms at 100 rows, %.1f ms at %d rows;"
                " the whole list's SQL (its JSON %lld bytes) straight over libpq: %.1f ms\n",
                what, kRuns, m.fewMs, m.manyMs, kCustomers, static_cast<long long>(m.bytes), m.directMs);
    std::printf("RATIO %s %.2f goal <=3\n", figure, m.manyMs / m.directMs);
    return true;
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

    const korvan::testing::SeededTenant small =
        korvan::testing::seedTenant(*facts, QStringLiteral("ordersbenchfew"), companyOf(100));
    const gateway::GatewayConfig config = gateway::loadGatewayConfig(facts->dir, {});
    gateway::PgPool pool(config.conninfo(), 1);
    const std::shared_ptr<const gateway::rest::SchemaCache> cache =
        QCoro::waitFor(gateway::rest::loadSchemaCache(pool));

    const auto customersStatement =
        statementOf(*facts, config, *cache, large, QStringLiteral("customers"), [&](const auto &through) {
            CustomerRepository repository(through, company);
            (void)korvan::testing::runTask(repository.getCustomers(companyId));
        });
    bool measured =
        printAgainstDirect("customer register", "customers_full_read_10000",
                           againstDirect(config, customersStatement, registerFromRequestNs, small, large, kCustomers));

    const auto ordersStatement =
        statementOf(*facts, config, *cache, large, QStringLiteral("customer_orders"), [&](const auto &through) {
            CustomerOrdersRepository repository(through, company);
            (void)korvan::testing::runTask(repository.fetchOrders(CustomerOrderFilters{}));
        });
    measured =
        printAgainstDirect("order list", "orders_full_read_10000",
                           againstDirect(config, ordersStatement, orderListFromRequestNs, small, large, kOrders)) &&
        measured;

    const std::vector<CustomerModel> all = korvan::testing::runTask(customers.getCustomers(companyId));
    pickerFirstPaintMs(pickerItems(all, 100)); // warms fonts and icons
    printRatio("customer picker", pickerFirstPaintMs(pickerItems(all, 100)),
               pickerFirstPaintMs(pickerItems(all, kCustomers)));
    return measured ? 0 : 1;
}
