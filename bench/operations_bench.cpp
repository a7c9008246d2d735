// Prints what the operation list and the dashboard's call-back card cost with a large company: 10,000
// operations with two lines each, read through the local stack's gateway by the program's own repository.
// Page 1 of 25 with the exact count, with plain line embeds and with the inner embed of a line filter, and
// the same page without a count; then the call-back counts of one store's month of 5,000 operations.
// Medians of several reads, printed beside the targets they are held to (figures, not gates).

#include "features/operations/data/operations_repository.h"
#include "stack_testing.h"

#include <supabase/client.h>
#include <supabase/query_builder.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace korvan;

constexpr int kOperations = 10000;
constexpr int kRuns = 7;

// Half the operations in the store this month, half two months back; each with two lines, one of them a
// call-back on every other operation.
void fillCompany(const korvan::testing::StackFacts &stack, const korvan::testing::TestTenant &tenant)
{
    korvan::testing::SuperuserSession database(stack);
    database.query("set session_replication_role = replica");
    database.query(
        "insert into public.operations (company_id, store_id, staff_id, reference, note, status,"
        " created_at)"
        " select $1::uuid, $2::uuid, $3::uuid, 'Pratica ' || n, 'nota ' || n,"
        " (array['success', 'waiting_for_action', 'failure', 'draft'])[1 + n % 4],"
        " case when n <= $4::int / 2 then date_trunc('month', now()) + interval '1 day' + (n || ' seconds')::interval"
        " else date_trunc('month', now()) - interval '2 months' + (n || ' seconds')::interval end"
        " from generate_series(1, $4::int) n",
        {tenant.companyId, tenant.storeId, tenant.staffId, QString::number(kOperations)});
    database.query(
        "insert into public.operation_details (id, operation_id, company_id, type, quantity)"
        " select gen_random_uuid(), o.id, o.company_id, t.type, 1 from public.operations o"
        " cross join lateral (values ((array['MNP', 'AL', 'Fin', 'Energy'])[1 + (hashtext(o.id::text) & 3)]),"
        " (case when hashtext(o.id::text) & 4 = 0 then 'Ricontatto' else 'Telepass' end)) t(type)"
        " where o.company_id = $1::uuid",
        {tenant.companyId});
    database.query("analyze public.operations");
    database.query("analyze public.operation_details");
}

template<typename Read>
qint64 medianMs(Read read)
{
    std::vector<qint64> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        (void)korvan::testing::runTask(read());
        times.push_back(clock.elapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void printRatio(const char *what, qint64 measured, qint64 reference, const char *against)
{
    std::printf("  %s: median %lld ms against %lld ms %s: %s\n", what, static_cast<long long>(measured),
                static_cast<long long>(reference), against,
                measured <= 2 * std::max<qint64>(reference, 1) ? "within twice" : "MORE than twice");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QString why;
    const std::optional<korvan::testing::StackFacts> facts = korvan::testing::findStack(&why);
    if (!facts) {
        std::printf("operations: skipped, %s\n", qPrintable(why));
        return 0;
    }
    const korvan::testing::StackAdmin admin(*facts);
    const korvan::testing::TestTenant tenant = admin.createTenant(QStringLiteral("operationsbench"));
    fillCompany(*facts, tenant);
    const auto client = korvan::testing::signedInClient(*facts, tenant.user.email, tenant.user.password);
    OperationsRepository operations(client);
    const QString companyId = tenant.companyId;
    const QString storeId = tenant.storeId;

    const auto plainPage = [&] { return operations.fetchPaginatedOperations(companyId, 25, 1, storeId); };
    const auto innerPage = [&] {
        return operations.fetchPaginatedOperations(companyId, 25, 1, storeId, {.detailType = OperationType::mnp});
    };
    // The same page as the list reads it, without asking for the count.
    const auto uncountedPage = [&] {
        return client->from(QStringLiteral("operations"))
            .select(QStringLiteral("*, customers(*), stores(*), staff_members(*), attachments(*),"
                                   " operation_details(*, providers(*), models(*))"))
            .eq(QStringLiteral("company_id"), companyId)
            .orFilter(QStringLiteral("store_id.eq.\"%1\",store_id.is.null").arg(storeId))
            .order(QStringLiteral("created_at"))
            .range(0, 24)
            .execute();
    };
    const auto monthlyCallBacks = [&] {
        return operations.getMonthlyRicontattiCountsByStaff(companyId, QDate::currentDate(), storeId);
    };
    (void)korvan::testing::runTask(plainPage()); // warms the pools and plans

    std::printf("operation list and call-back counts, %d operations with two lines each, through the gateway:\n",
                kOperations);
    const qint64 plain = medianMs(plainPage);
    const qint64 inner = medianMs(innerPage);
    const qint64 uncounted = medianMs(uncountedPage);
    std::printf(
        "  page 1 of 25 with exact count (%lld in all): plain %lld ms, inner %lld ms, plain without count %lld ms\n",
        static_cast<long long>(korvan::testing::runTask(plainPage()).totalCount), static_cast<long long>(plain),
        static_cast<long long>(inner), static_cast<long long>(uncounted));
    printRatio("page with count", plain, uncounted, "without");
    printRatio("page with the inner line filter", inner, plain, "plain");
    const qint64 monthly = medianMs(monthlyCallBacks);
    const QHash<QString, int> counts = korvan::testing::runTask(monthlyCallBacks());
    std::printf(
        "  monthly call-backs of the store's month (%d operations, %d call-back lines counted): median %lld ms: %s\n",
        kOperations / 2, counts.value(tenant.staffId), static_cast<long long>(monthly),
        monthly <= 100 ? "within 100 ms" : "MORE than 100 ms");
    return 0;
}
