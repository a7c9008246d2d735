// The stores page of a company with 50 stores, each with 3 providers and 4 staff members linked: the time
// from opening the page to its first full paint (every card drawn, the holders it reads settled), the
// backend requests that takes, and this process's resident memory. Needs the running stack
// (scripts/stack.sh start); prints Google Benchmark's table.

#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "core/routes/app_router.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/providers/data/provider_repository.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/data/store_repository.h"
#include "features/master_data/store/ui/stores_screen.h"
#include "features/onboarding/data/session_repositories.h"
#include "loopback_proxy.h"
#include "stack_testing.h"
#include "startup_probe.h"

#include <supabase/client.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace korvan;
namespace kt = korvan::testing;
using namespace Qt::Literals::StringLiterals;

// A benchmark of how fast a full page of stores appears, run at two window widths. The main
// function finds the stack and builds one signed-in company in g_shop, whose client goes through a
// request-counting relay. Google Benchmark then runs the measuring function, which opens a new
// page per iteration over those shared holders and waits until the data has settled and the cards
// exist. The shop must be built after the QApplication and released before it goes. Without a
// stack, g_shop stays null and the measurements are skipped.
constexpr int kStores = 50;
constexpr int kProvidersPerStore = 3;
constexpr int kStaffPerStore = 4;

// One company with its stores, providers and staff, written in a few statements behind the gateway.
void fillCompany(const kt::StackFacts &stack, const QString &companyId)
{
    kt::SuperuserSession sql(stack);
    // One store fewer than kStores is written because the tenant arrives with one of its own: 49 +
    // 1 = 50, the number of cards settled() waits for.
    sql.query("insert into public.stores (company_id, name, address, city, province) "
              "select $1::uuid, 'Negozio ' || lpad(g::text, 2, '0'), 'Via Roma ' || g, 'Milano', 'MI' "
              "from generate_series(1, $2::int) g",
              {companyId, QString::number(kStores - 1)});
    sql.query("insert into public.providers (company_id, name) select $1::uuid, 'Gestore ' || g "
              "from generate_series(1, $2::int) g",
              {companyId, QString::number(kProvidersPerStore)});
    // Numbers are padded to three digits so that sorting by name is also sorting by number, which
    // the linking below relies on.
    sql.query(
        "insert into public.staff_members (company_id, name) select $1::uuid, 'Dipendente ' || lpad(g::text, 3, '0') "
        "from generate_series(1, $2::int) g",
        {companyId, QString::number(kStores * kStaffPerStore)});
    // The cross join links every provider of the company to every store, so kProvidersPerStore is
    // also the number of providers created. Stores and providers must already be written.
    sql.query("insert into public.providers_in_stores (store_id, provider_id) "
              "select s.id, p.id from public.stores s cross join public.providers p "
              "where s.company_id = $1::uuid and p.company_id = $1::uuid",
              {companyId});
    // Members are dealt out in blocks by integer division. With 4 per store, members 1 to 4 give
    // (n - 1) / 4 + 1 = 1, member 5 gives 2 and member 200 gives 50. The name filter keeps the
    // numbering to the members written above, and a link that already exists is left alone.
    sql.query("insert into public.staff_in_stores (staff_member_id, store_id) "
              "select m.id, s.id from "
              "(select id, row_number() over (order by id) as n from public.stores where company_id = $1::uuid) s "
              "join (select id, row_number() over (order by name) as n from public.staff_members "
              "      where company_id = $1::uuid and name like 'Dipendente %') m "
              "on (m.n - 1) / $2::int + 1 = s.n "
              "on conflict do nothing",
              {companyId, QString::number(kStaffPerStore)});
}

// The signed-in program's holders for one tenant, through a relay that counts the requests.
struct SignedInShop
{
    // Members are destroyed in reverse order, so the router and holders are released before the
    // client, and the client before the relay its requests pass through.
    kt::StackFacts stack;
    kt::TestTenant tenant;
    std::unique_ptr<kt::LoopbackProxy> relay;
    std::shared_ptr<supabase::Client> client;
    QTemporaryDir dir;
    std::shared_ptr<SessionCubit> session;
    std::shared_ptr<StoreCubit> stores;
    std::shared_ptr<ProviderListCubit> providers;
    std::shared_ptr<StaffCubit> staff;
    std::unique_ptr<AppRouter> router;

    explicit SignedInShop(kt::StackFacts facts) : stack(std::move(facts))
    {
        const kt::StackAdmin admin(stack);
        tenant = admin.createTenant(u"storesbench"_s);
        fillCompany(stack, tenant.companyId);
        relay = std::make_unique<kt::LoopbackProxy>(stack.baseUrl());
        // The client is given the relay's address instead of the gateway's, so the requests of the
        // holders built on it are counted. The rows written by fillCompany bypass the relay.
        client = kt::signedInClient(stack, tenant.user.email, tenant.user.password, relay->url());
        session = std::make_shared<SessionCubit>(client, SessionRepositories::over(client).loads(),
                                                 std::make_shared<PreferencesStore>(dir.filePath(u"prefs.json"_s)));
        // The company id used below comes from the session's state, so sign-in has to finish
        // first.
        kt::waitUntil([this] { return session->state().status == SessionStatus::authenticated; });
        // The lambda keeps its own shared pointer to the session rather than capturing this, and
        // reads the company at each call, giving nothing while none is loaded.
        const std::shared_ptr<SessionCubit> own = session;
        const CompanyIdSource company = [own]() -> std::optional<QString> {
            return own->state().company ? std::optional(own->state().company->id) : std::nullopt;
        };
        stores = std::make_shared<StoreCubit>(std::make_shared<StoreRepository>(client, company));
        providers = std::make_shared<ProviderListCubit>(std::make_shared<ProviderRepository>(client, company));
        staff = std::make_shared<StaffCubit>(std::make_shared<StaffRepository>(client), session);
        router = std::make_unique<AppRouter>(session, std::vector<RouteDefinition>{});
        // Staff are loaded before measuring starts, so this first load is in neither the time nor
        // the request count. Stores and providers are requested in each iteration instead.
        kt::waitUntil([this] { return staff->state().status == StaffStatus::success; });
    }

    [[nodiscard]] bool settled(const StoresScreen &screen) const
    {
        // The holders outlive the page, so their statuses alone say nothing about a new one; the
        // card count shows that this page has built its list.
        return stores->state().status == StoreStatus::success && screen.cards().size() == size_t(kStores) &&
               providers->state().status == ListStatus::ready && staff->state().status == StaffStatus::success;
    }
};

// Shared by both widths, so the company is created once.
std::unique_ptr<SignedInShop> g_shop;

// Opens the page as its route does and stops the clock once every card has been painted.
void BM_StoresScreenFirstFullPaint(benchmark::State &state)
{
    if (!g_shop) {
        state.SkipWithError("no running stack");
        return;
    }
    SignedInShop &shop = *g_shop;
    // Taken once, after the shop is built, so the growth reported below covers the whole run of
    // ten pages, not one page.
    const long residentBefore = host::residentKilobytes();
    int requests = 0;
    for (auto _ : state) {
        const int asked = shop.relay->requestCount();
        QElapsedTimer clock;
        // Started before the window exists, so building the page and loading its data both count.
        clock.start();
        QWidget window;
        window.resize(state.range(0), 900);
        // Both loads are only started here; the wait below covers their completion.
        shop.providers->loadAllProviders();
        shop.stores->loadStores();
        // The window owns the page, and both go at the end of the iteration, after the time was
        // taken.
        auto *screen = new StoresScreen(*shop.router, shop.stores, shop.providers, shop.staff, &window);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(screen);
        window.show();
        kt::waitUntil([&] { return shop.settled(*screen); }, std::chrono::seconds(30));
        // Every card laid out and drawn into one frame of the window.
        benchmark::DoNotOptimize(window.grab());
        // Manual time is given in seconds: 250,000,000 ns becomes 0.25.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        requests = shop.relay->requestCount() - asked;
    }
    // The count is that of the last iteration, not a sum or an average.
    state.counters["requests"] = requests;
    state.counters["resident_kb"] = double(host::residentKilobytes());
    state.counters["resident_growth_kb"] = double(host::residentKilobytes() - residentBefore);
}
// The arguments are window widths in pixels. Manual time makes the table show the value set in the
// loop.
BENCHMARK(BM_StoresScreenFirstFullPaint)
    ->Arg(360)
    ->Arg(1400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform when the application is constructed, so this must come first. A
    // variable that is set but empty counts as missing.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QString why;
    if (const std::optional<kt::StackFacts> stack = kt::findStack(&why)) {
        g_shop = std::make_unique<SignedInShop>(*stack);
        std::printf("%d stores, %d providers and %d staff members linked to each\n", kStores, kProvidersPerStore,
                    kStaffPerStore);
    } else {
        std::printf("stores screen bench: %s\n", qPrintable(why));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released by hand, since a global would otherwise outlive the QApplication and take its
    // holders down after it.
    g_shop.reset();
    return 0;
}
