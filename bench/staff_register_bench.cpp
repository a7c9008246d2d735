// Prints what the staff register costs with a large company: 500 staff members over 50 stores, read
// from the local stack. From the page's creation to its first full paint (the whole-company list
// loaded, laid out and the cards in view painted), with the holder cold and already loaded, and this
// process's resident memory before and after. Median of several runs.

#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/staff/ui/staff_screen.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/data/store_repository.h"
#include "features/onboarding/data/session_repositories.h"
#include "stack_testing.h"
#include "startup_probe.h"

#include <supabase/client.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using namespace korvan;

constexpr int kStores = 50;
constexpr int kStaff = 500;
constexpr int kRuns = 5;
// The tenant's own admin is one more member.
constexpr std::size_t kCards = kStaff + 1;

template<typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? T{} : values[values.size() / 2];
}

// The stores and staff written at once behind the gateway; each member works in one or two stores.
void fillCompany(korvan::testing::SuperuserSession &database, const korvan::testing::TestTenant &tenant)
{
    const QString companyId = tenant.companyId;
    database.query(
        "insert into public.stores (company_id, name, address)"
        " select $1::uuid, 'Negozio ' || lpad(n::text, 2, '0'), 'Via ' || n from generate_series(1, $2::int) n",
        {companyId, QString::number(kStores)});
    database.query("insert into public.staff_members (company_id, name, email, phone_number, job_title, system_role)"
                   " select $1::uuid, 'Addetto ' || lpad(n::text, 3, '0'), 'addetto' || n || '@example.com',"
                   " '333 ' || n, 'Addetto', 'user' from generate_series(1, $2::int) n",
                   {companyId, QString::number(kStaff)});
    database.query("insert into public.staff_in_stores (staff_member_id, store_id)"
                   " select m.id, s.id from (select id, row_number() over (order by name) r from public.staff_members"
                   " where company_id = $1::uuid) m join (select id, row_number() over (order by name) r"
                   " from public.stores where company_id = $1::uuid) s"
                   " on s.r = 1 + m.r % $2::int or (m.r % 3 = 0 and s.r = 1 + (m.r + 7) % $2::int)",
                   {companyId, QString::number(kStores)});
}

struct Run
{
    qint64 firstPaintMs = 0;
    long residentBeforeKb = 0;
    long residentAfterKb = 0;
};

// Warm: the application-wide holder has the staff already, as after sign-in, and the page refreshes it.
// Cold: the holder is created with the page and nothing is loaded yet.
Run measureOnce(bool warm, const std::shared_ptr<SessionCubit> &session, const std::shared_ptr<StoreCubit> &stores,
                const std::shared_ptr<supabase::Client> &client)
{
    Run run;
    run.residentBeforeKb = host::residentKilobytes();
    QElapsedTimer clock;
    clock.start();
    auto staff = std::make_shared<StaffCubit>(std::make_shared<StaffRepository>(client), session);
    if (warm) {
        korvan::testing::waitUntil([&] { return staff->state().status != StaffStatus::loading; });
        clock.restart();
    }
    StaffScreen screen(staff, stores, session, {});
    screen.resize(1280, 900);
    screen.show();
    korvan::testing::waitUntil([&] { return std::size_t(screen.cards().rowCount()) == kCards; });
    // What the user sees: the page painted with the list in place, once the list has laid its cards out.
    QApplication::processEvents();
    screen.repaint();
    QApplication::processEvents();
    run.firstPaintMs = clock.elapsed();
    run.residentAfterKb = host::residentKilobytes();
    if (std::size_t(screen.cards().rowCount()) != kCards)
        std::printf("warning: %d cards shown, %zu expected\n", screen.cards().rowCount(), kCards);
    korvan::testing::waitUntil([&] { return staff->state().status != StaffStatus::loading; });
    return run;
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
        std::printf("staff register: skipped, %s\n", qPrintable(why));
        return 0;
    }
    const auto client = korvan::testing::seedTenant(*facts, QStringLiteral("staffbench"), fillCompany).client;
    QTemporaryDir folder;
    auto preferences = std::make_shared<PreferencesStore>(folder.filePath(QStringLiteral("preferences.json")));
    auto session = std::make_shared<SessionCubit>(client, SessionRepositories::over(client).loads(), preferences);
    korvan::testing::waitUntil([&] { return session->state().status == SessionStatus::authenticated; });
    auto stores = std::make_shared<StoreCubit>(std::make_shared<StoreRepository>(
        client, [session] { return session->state().company ? session->state().company->id : std::nullopt; }));
    korvan::testing::runTask(stores->loadStores());

    std::printf("staff register, %d staff over %d stores (median of %d):\n", int(kCards), kStores, kRuns);
    for (const bool warm : {false, true}) {
        std::vector<qint64> paints;
        std::vector<long> growth;
        long after = 0;
        for (int i = 0; i < kRuns; ++i) {
            const Run run = measureOnce(warm, session, stores, client);
            paints.push_back(run.firstPaintMs);
            growth.push_back(run.residentAfterKb - run.residentBeforeKb);
            after = run.residentAfterKb;
        }
        std::printf("  %s: time to first full paint %lld ms; resident memory %ld kB after the page, the first page "
                    "adding %ld kB\n",
                    warm ? "holder already loaded" : "nothing loaded yet", static_cast<long long>(median(paints)),
                    after, growth.front());
    }
    return 0;
}
