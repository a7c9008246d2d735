// Prints what the ticket list costs with a large store: 10,000 tickets, each with its customer, both device
// models, creator, assignee and, for one in ten, a transport document with a file, read through the local
// stack's gateway by the program's own repository. The first page (the six embeds) at 100 and at 10,000
// tickets, the two-step search at 10,000, and this process's resident memory after ten pages held. An
// indexed first page takes at most twice as long for the larger store.

#include "features/company/data/document_sequence_repository.h"
#include "features/tickets/data/ticket_repository.h"
#include "stack_testing.h"
#include "startup_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace korvan;

// fillStore makes one document per ten tickets by integer division, so this count gives 1,000
// documents. The five-digit padding of names and references holds up to 99,999; lpad cuts longer
// numbers short, which would make them collide.
constexpr int kLarge = 10000;
constexpr int kSmall = 100;
// An odd count, so that after sorting one run stands exactly in the middle.
constexpr int kRuns = 7;

// The store's tickets written at once behind the gateway, with every relation the list embeds.
void fillStore(korvan::testing::SuperuserSession &database, const korvan::testing::TestTenant &tenant, int tickets)
{
    // Sent as text and cast in the SQL. The order of the inserts matters: the tickets are selected
    // from the customers, models and documents written before them.
    const QString count = QString::number(tickets);
    // The zero padding makes the order by name equal the numeric order, so the ticket insert's
    // row_number gives customer 'cliente 00042' the number 42.
    database.query("insert into public.customers (company_id, name, phone_number)"
                   " select $1::uuid, 'cliente ' || lpad(n::text, 5, '0'), '333 ' || lpad(n::text, 7, '0')"
                   " from generate_series(1, $2::int) n",
                   {tenant.companyId, count});
    // Twenty models match the `c.r % 20` offset of the ticket insert, which runs from 0 to 19.
    // With fewer, the lateral join would find no row for some customers and silently drop their
    // tickets.
    database.query(
        "with brand as (insert into public.brands (company_id, name) values ($1::uuid, 'apple') returning id)"
        " insert into public.models (brand_id, name) select brand.id, 'iphone ' || n"
        " from brand, generate_series(1, 20) n",
        {tenant.companyId});
    database.query("with provider as (insert into public.providers (company_id, name) values ($1::uuid, 'lab')"
                   " returning id), location as (insert into public.provider_locations (provider_id, company_id,"
                   " name, address) select id, $1::uuid, 'sede', 'via 1' from provider returning id, provider_id)"
                   " insert into public.shipping_documents (company_id, provider_id, destination_location_id,"
                   " doc_number, doc_date) select $1::uuid, location.provider_id, location.id, 'DDT-' || n,"
                   " now()::timestamp from location, generate_series(1, $2::int / 10) n",
                   {tenant.companyId, count});
    // Writes only the attachment's row, one per document; no file is uploaded to that path here.
    database.query("insert into public.attachments (company_id, name, extension, storage_path, shipping_document_id)"
                   " select company_id, 'ddt', 'pdf', company_id || '/shippingDocument/' || id || '/ddt.pdf', id"
                   " from public.shipping_documents where company_id = $1::uuid",
                   {tenant.companyId});
    // One ticket per customer, all values derived from its number r. For r = 20 the model is the
    // first by name (offset 0), the price 30 and the document DDT-2; for r = 21 the case yields
    // null, so no document. Each ticket is a minute older than the one before, so no two share a
    // creation time and r = 1 is the newest.
    database.query("insert into public.tickets (company_id, store_id, customer_id, target_model_id, source_model_id,"
                   " created_by_id, assigned_to_id, request, target_sn, reference_id, customer_price,"
                   " shipping_document_id, created_at)"
                   " select $1::uuid, $2::uuid, c.id, m.id, m.id, $3::uuid, $3::uuid, 'Riparazione ' || c.r,"
                   " 'SN' || lpad(c.r::text, 8, '0'), 'TCK-2026-' || lpad(c.r::text, 5, '0'), 10 + c.r % 300,"
                   " case when c.r % 10 = 0 then (select d.id from public.shipping_documents d"
                   "   where d.company_id = $1::uuid and d.doc_number = 'DDT-' || (c.r / 10)) end,"
                   " now() - (c.r || ' minutes')::interval"
                   " from (select id, row_number() over (order by name) r from public.customers"
                   "   where company_id = $1::uuid) c"
                   " join lateral (select mo.id from public.models mo join public.brands b on b.id = mo.brand_id"
                   "   where b.company_id = $1::uuid order by mo.name limit 1 offset c.r % 20) m on true",
                   {tenant.companyId, tenant.storeId, tenant.staffId});
    // Gives the planner statistics for the rows just inserted, without waiting for autovacuum.
    database.query("analyze public.tickets");
}

// A store of that many tickets, and the repository of its signed-in admin.
std::shared_ptr<TicketRepository> seededStore(const korvan::testing::StackFacts &facts, const QString &name,
                                              int tickets)
{
    const auto [tenant, client] = korvan::testing::seedTenant(
        facts, name, [tickets](auto &database, const auto &shop) { fillStore(database, shop, tickets); });
    // Copied into locals and captured by value, because the lambdas go to repositories that
    // outlive this function.
    const QString companyId = tenant.companyId;
    const QString storeId = tenant.storeId;
    const CompanyIdSource company = [companyId] { return std::optional<QString>(companyId); };
    return std::make_shared<TicketRepository>(client, std::make_shared<DocumentSequenceRepository>(client, company),
                                              company, [storeId] { return std::optional<QString>(storeId); });
}

// Median time of several reads, after one read that warms the connection and the plans.
template<typename Read>
std::pair<qint64, std::size_t> medianOf(Read read)
{
    (void)korvan::testing::runTask(read());
    std::vector<qint64> times;
    std::size_t rows = 0;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        // read() is called anew for each run, since a task yields its result once. The time covers
        // the whole round trip up to the finished result, and the row count kept is the last
        // run's.
        rows = korvan::testing::runTask(read()).size();
        times.push_back(clock.elapsed());
    }
    std::sort(times.begin(), times.end());
    // With seven runs this is index 3, the fourth smallest. It needs at least one run.
    return {times[times.size() / 2], rows};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QString why;
    const std::optional<korvan::testing::StackFacts> facts = korvan::testing::findStack(&why);
    if (!facts) {
        std::printf("tickets: skipped, %s\n", qPrintable(why));
        return 0;
    }
    // Both stores are seeded before the first timing, so the small one is not measured on an
    // emptier database than the large one.
    const auto largeTickets = seededStore(*facts, QStringLiteral("ticketsbench"), kLarge);
    const auto smallTickets = seededStore(*facts, QStringLiteral("ticketsbenchsmall"), kSmall);

    std::printf("ticket list, first page of %d with six embeds, through the gateway (median of %d):\n",
                TicketRepository::kPageSize, kRuns);
    const auto [fewMs, fewRows] = medianOf([&] { return smallTickets->fetchStoreTickets(0); });
    const auto [manyMs, manyRows] = medianOf([&] { return largeTickets->fetchStoreTickets(0); });
    // The clock counts whole milliseconds, so a small-store median of 0 is raised to 1: 2 ms then
    // still passes and 3 ms does not. The verdict is only printed; the exit code stays 0.
    std::printf("  %d tickets: %lld ms (%zu rows); %d tickets: %lld ms (%zu rows): %s\n", kSmall,
                static_cast<long long>(fewMs), fewRows, kLarge, static_cast<long long>(manyMs), manyRows,
                manyMs <= 2 * std::max<qint64>(fewMs, 1) ? "within twice" : "MORE than twice");

    // Serials carry eight digits, so this text is the beginning of SN00007770 to SN00007779, ten
    // tickets, and not part of ticket 777's SN00000777.
    const auto [textMs, textRows] =
        medianOf([&] { return largeTickets->fetchStoreTickets(0, QStringLiteral("SN0000777")); });
    std::printf("  search of a serial among %d tickets: %lld ms (%zu rows)\n", kLarge, static_cast<long long>(textMs),
                textRows);
    // Likewise the beginning of ten names, 'cliente 00420' to 'cliente 00429'.
    const auto [customerMs, customerRows] =
        medianOf([&] { return largeTickets->fetchStoreTickets(0, QStringLiteral("cliente 0042")); });
    std::printf("  search of a customer name among %d tickets and customers: %lld ms (%zu rows)\n", kLarge,
                static_cast<long long>(customerMs), customerRows);

    // Taken after the timed reads, so memory the process already holds from them is not charged to
    // the pages.
    const long before = host::residentKilobytes();
    std::vector<TicketModel> held;
    for (int page = 0; page < 10; ++page) {
        // The number of tickets held is the next offset. Once a page comes back empty the offset
        // stands still, and the remaining rounds add nothing.
        const std::vector<TicketModel> next =
            korvan::testing::runTask(largeTickets->fetchStoreTickets(static_cast<int>(held.size())));
        held.insert(held.end(), next.begin(), next.end());
    }
    std::printf("  ten pages held (%zu tickets): resident memory %ld kB, the pages adding %ld kB\n", held.size(),
                host::residentKilobytes(), host::residentKilobytes() - before);
    return 0;
}
