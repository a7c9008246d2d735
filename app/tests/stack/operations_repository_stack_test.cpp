/*
 * Checks the operations repository against a real database: filters, paging, saving of lines,
 * expiry lists, monthly counts and the separation of two shops. Most tests seed through saved(),
 * which creates an operation and then updates it, and read back through page() or found(), so
 * writing and reading are tested together. Where the public path cannot help, a superuser session
 * steps in: it sets creation stamps that triggers would otherwise keep, and counts line rows
 * directly. Expected lists are mostly sorted references, which leaves order to the tests on paging
 * and expiry.
 */
#include "features/operations/data/operations_repository.h"

#include "core/data/text_filters.h"

#include "two_shops_on_stack.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUuid>

#include <cstdlib>
#include <ctime>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Leaves the id unset, so the repository has to supply one when the line is saved.
OperationDetailModel lineOf(OperationType type, std::optional<QString> subType = {},
                            std::optional<QDateTime> expiry = {})
{
    OperationDetailModel line;
    line.type = type;
    line.subType = std::move(subType);
    line.expirationDate = std::move(expiry);
    return line;
}

QStringList referencesOf(const QList<OperationModel> &operations)
{
    QStringList references;
    for (const OperationModel &operation : operations)
        references.append(operation.reference);
    // Sorting drops the order of the answer, so a test about order must look at the operations
    // themselves.
    references.sort();
    return references;
}

// The operations repository against the real stack, as one shop and beside a second one.
class OperationsRepositoryOnStack : public testing::TwoShopsOnStack
{
protected:
    void SetUp() override
    {
        TwoShopsOnStack::SetUp();
        if (noStack())
            return;
        m_repository = std::make_unique<OperationsRepository>(m_client);
    }

    StoreModel myStore(bool withId = true) const
    {
        StoreModel store;
        // Without an id the store still names the company, which is how an operation of no store
        // is made.
        if (withId)
            store.id = m_mine.storeId;
        store.companyId = m_mine.companyId;
        return store;
    }

    // A saved operation of my shop with the given lines; a store-less one when asked.
    OperationModel saved(const QString &reference, QList<OperationDetailModel> lines, bool inStore = true,
                         OperationStatus status = OperationStatus::success, bool business = false)
    {
        // Two writes: the creation stores an empty operation and the update fills it. The update's
        // answer is returned, so callers get the ids and stamps the database holds.
        OperationModel operation = testing::runTask(m_repository->createNewOperation(m_mine.staffId, myStore(inStore)));
        operation.reference = reference;
        operation.status = status;
        operation.isBusiness = business;
        operation.details = std::move(lines);
        return testing::runTask(m_repository->updateOperation(operation));
    }

    PaginatedOperations page(OperationPageFilters filters, std::optional<QString> store = {}, int page = 1,
                             int size = 25)
    {
        return testing::runTask(
            m_repository->fetchPaginatedOperations(m_mine.companyId, size, page, std::move(store), std::move(filters)));
    }

    QStringList found(OperationPageFilters filters, std::optional<QString> store = {})
    {
        return referencesOf(page(std::move(filters), std::move(store)).operations);
    }

    // Moves the creation stamp behind the backend's back (its trigger would keep the first one).
    void createdAt(const QString &id, const QString &instant)
    {
        testing::SuperuserSession sql(m_stack);
        // In the replica role PostgreSQL does not fire ordinary triggers, so the given stamp
        // survives. The setting belongs to this session alone and needs superuser rights.
        sql.query("set session_replication_role = replica");
        sql.query("update public.operations set created_at = $1::timestamptz where id = $2::uuid", {instant, id});
        sql.query("set session_replication_role = origin");
    }

    qint64 linesOf(const QString &operationId)
    {
        // A superuser is not bound by row-level security, so this counts lines no shop could read,
        // including any left behind by a deleted operation.
        testing::SuperuserSession sql(m_stack);
        return sql.query("select count(*) from public.operation_details where operation_id = $1::uuid", {operationId})
            .value(0)
            .value(0)
            .toLongLong();
    }

    std::unique_ptr<OperationsRepository> m_repository;
};

TEST_F(OperationsRepositoryOnStack, EachFilterNarrowsThePageAsItsRuleSays)
{
    // Each operation differs in what one rule looks at: beta has no store, gamma is flagged as
    // business, delta has a business line, epsilon failed and the last has no lines at all.
    saved(u"alfa"_s, {lineOf(OperationType::mnp), lineOf(OperationType::entertainment, u"Calcio Plus"_s)});
    saved(u"beta"_s, {lineOf(OperationType::al)}, false);
    saved(u"gamma"_s, {lineOf(OperationType::al)}, true, OperationStatus::success, true);
    saved(u"delta"_s, {lineOf(OperationType::business), lineOf(OperationType::fin)});
    saved(u"epsilon"_s, {lineOf(OperationType::mnp)}, true, OperationStatus::failure);
    saved(u"zeta, rossi"_s, {});

    const PaginatedOperations mnp = page({.detailType = OperationType::mnp});
    EXPECT_EQ(referencesOf(mnp.operations), (QStringList{u"alfa"_s, u"epsilon"_s}));
    for (const OperationModel &operation : mnp.operations)
        EXPECT_EQ(operation.details.size(), 1) << "an inner read carries only the matching lines";

    // The sub-type is trimmed and matched in part without regard to case: " calcio " finds "Calcio
    // Plus".
    EXPECT_EQ(found({.subType = u" calcio "_s}), QStringList{u"alfa"_s});
    EXPECT_EQ(found({.categoryKey = u"mnp"_s, .detailType = OperationType::mnp}, m_mine.storeId),
              QStringList{u"alfa"_s})
        << "a category leaves failed operations out";

    EXPECT_EQ(found({}, m_mine.storeId).size(), 6) << "a store's list holds the operations of no store";
    EXPECT_EQ(found({.detailType = OperationType::al}, m_mine.storeId), (QStringList{u"beta"_s, u"gamma"_s}));
    // Beta drops out here although it was in the list just above: it has no store.
    EXPECT_EQ(found({.categoryKey = u"al"_s, .detailType = OperationType::al}, m_mine.storeId), QStringList{u"gamma"_s})
        << "with a category the store must match exactly";

    // The business category sets the other two filters aside. Alfa matches both the type and the
    // sub-type yet stays out, while delta comes in by its business line and gamma by its flag.
    const PaginatedOperations business =
        page({.categoryKey = u"business"_s, .detailType = OperationType::mnp, .subType = u"calcio"_s}, m_mine.storeId);
    EXPECT_EQ(referencesOf(business.operations), (QStringList{u"delta"_s, u"gamma"_s}));
    for (const OperationModel &operation : business.operations) {
        if (operation.reference == u"delta"_s) {
            EXPECT_EQ(operation.details.size(), 2) << "the business rule keeps every line";
        }
    }

    EXPECT_EQ(found({.searchTerm = u"ALF"_s}), QStringList{u"alfa"_s});
    // The comma turns into a blank, so the search is for "zeta rossi"; the stored "zeta, rossi"
    // still has its comma and does not contain that.
    EXPECT_EQ(found({.searchTerm = u"zeta,rossi"_s}), QStringList()) << "a comma searches as a blank";
    EXPECT_EQ(found({.searchTerm = u" zeta "_s}), QStringList{u"zeta, rossi"_s});
    EXPECT_EQ(found({.searchTerm = u"a\"),id.not.is.null,or(id.is.null"_s}), QStringList())
        << "a typed search never adds a condition";
    // Nothing is left after trimming, so no search applies and all six come back.
    EXPECT_EQ(found({.searchTerm = u"   "_s}).size(), 6);
    EXPECT_EQ(found({.searchTerm = u"alfa"_s}, m_mine.storeId), QStringList{u"alfa"_s})
        << "a search and the store's alternative both hold";
    // The search and the business rule must both hold: zeta matches the text but is no business
    // operation, while gamma below is both.
    EXPECT_EQ(found({.categoryKey = u"business"_s, .searchTerm = u"zeta"_s}, m_mine.storeId), QStringList());
    EXPECT_EQ(found({.categoryKey = u"business"_s, .searchTerm = u"gamma"_s}, m_mine.storeId), QStringList{u"gamma"_s});
    EXPECT_EQ(found({.staffId = m_mine.staffId}).size(), 6);
}

TEST_F(OperationsRepositoryOnStack, AStoreIdThatIsNoUuidIsRefusedNotSent)
{
    saved(u"alfa"_s, {});
    // One value starts with a real id and carries an extra condition, the other is plain text.
    // Both must fail with the page's error, not with an unfiltered or empty page.
    for (const QString &crafted : {m_mine.storeId + u",id.not.is.null"_s, u"x"_s})
        EXPECT_TRUE(failureOf(m_repository->fetchPaginatedOperations(m_mine.companyId, 25, 1, crafted))
                        .startsWith(u"Exception: Errore nel recupero della pagina 1: "_s))
            << crafted.toStdString();
}

TEST_F(OperationsRepositoryOnStack, AnEndAtMidnightTakesTheWholeDayAndPagesCountExactly)
{
    const QString late = saved(u"tardi"_s, {}).id.value();
    // A quarter to seven in the evening, local time, sent as UTC because the database compares
    // instants.
    createdAt(late, QDateTime(QDate(2026, 3, 10), QTime(18, 45)).toUTC().toString(Qt::ISODate));
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    EXPECT_EQ(found({.dateRange = DateTimeRange{day, day}}), QStringList{u"tardi"_s});
    // This end is 18:30, not midnight, so it is taken as it stands and misses the 18:45 operation
    // by a quarter of an hour.
    EXPECT_EQ(found({.dateRange = DateTimeRange{day, day.addSecs(18 * 3600 + 30 * 60)}}), QStringList());

    testing::SuperuserSession sql(m_stack);
    // Keeps the stamps of the bulk insert as given. It is not set back, as nothing else in the
    // test uses this session.
    sql.query("set session_replication_role = replica");
    // Eighty rows, n000 to n079, each a minute older than the one before, so the newest-first
    // order is known in advance.
    sql.query("insert into public.operations (company_id, store_id, reference, created_at) "
              "select $1::uuid, $2::uuid, 'n' || lpad(n::text, 3, '0'), "
              "'2025-01-01T00:00:00Z'::timestamptz - n * interval '1 minute' from generate_series(0, 79) n",
              {m_mine.companyId, m_mine.storeId});
    const PaginatedOperations third = page({.dateRange = DateTimeRange{QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                                                                       QDateTime(QDate(2025, 12, 31), QTime(0, 0))}},
                                           m_mine.storeId, 3);
    // The 2026 operation lies outside the range, so the total is the eighty inserted rows alone,
    // counted over all pages. Page three at 25 a page skips the first 50 and runs from n050 to
    // n074.
    EXPECT_EQ(third.totalCount, 80);
    ASSERT_EQ(third.operations.size(), 25);
    EXPECT_EQ(third.operations.first().reference, u"n050"_s);
    EXPECT_EQ(third.operations.last().reference, u"n074"_s);
}

TEST_F(OperationsRepositoryOnStack, LinesAreUpsertedThenTheUnlistedOnesRemoved)
{
    // Watches from before the first write, so no change signal is missed by the count at the end.
    QSignalSpy changes(m_repository.get(), &OperationsRepository::onOperationsChanged);
    OperationModel first = saved(u"righe"_s, {lineOf(OperationType::mnp, u"Telefonia"_s), lineOf(OperationType::al)});
    const QString id = first.id.value();
    ASSERT_EQ(first.details.size(), 2);
    for (const OperationDetailModel &line : first.details) {
        EXPECT_TRUE(isUuidText(line.id.value_or(QString())));
        EXPECT_EQ(line.operationId, id);
        EXPECT_EQ(line.companyId, m_mine.companyId);
    }
    EXPECT_TRUE(first.updatedAt);
    EXPECT_TRUE(first.createdAt);

    // The lines now carry the ids from the first answer. Were they inserted again instead of
    // matched by id, the ids would change or the count would grow to four.
    OperationModel again = testing::runTask(m_repository->updateOperation(first));
    EXPECT_EQ(again.details.at(0).id, first.details.at(0).id) << "saving the same lines twice keeps their rows";
    EXPECT_EQ(linesOf(id), 2);

    OperationDetailModel kept = first.details.at(0);
    kept.subType = u""_s;
    kept.description = u""_s;
    // Leaves the second line out of the list, which is how a line gets removed: an update takes
    // the list as complete.
    first.details = {kept};
    (void)testing::runTask(m_repository->updateOperation(first));
    const OperationModel reread = testing::runTask(m_repository->getOperationById(id)).value();
    ASSERT_EQ(reread.details.size(), 1);
    EXPECT_EQ(reread.details.first().id, kept.id);
    // Written as an empty string and read back as no value at all.
    EXPECT_FALSE(reread.details.first().subType) << "an emptied sub-type stays emptied";

    // An empty list is an order to remove every line, not a sign to leave them alone.
    first.details.clear();
    (void)testing::runTask(m_repository->updateOperation(first));
    EXPECT_EQ(linesOf(id), 0);

    first.details = {lineOf(OperationType::fin)};
    (void)testing::runTask(m_repository->updateOperation(first));
    testing::runTask(m_repository->deleteOperation(id));
    EXPECT_EQ(linesOf(id), 0) << "the lines go with their operation";
    EXPECT_FALSE(testing::runTask(m_repository->getOperationById(id)));
    // Seven writes happened: a creation, five updates and the deletion. Signals can arrive after a
    // task has ended, hence the wait, and more than one per write is accepted.
    EXPECT_TRUE(testing::waitUntil([&] { return changes.size() >= 7; }));
}

TEST_F(OperationsRepositoryOnStack, AStoreLessOperationSavesWithANullStore)
{
    const OperationModel stored = saved(u"senza negozio"_s, {lineOf(OperationType::cb)}, false);
    // The model shows a missing store as an empty string.
    EXPECT_EQ(stored.storeId, QString());
    const OperationModel reread = testing::runTask(m_repository->getOperationById(stored.id.value())).value();
    EXPECT_EQ(reread.reference, u"senza negozio"_s);
    // The member's name is still read with the row when there is no store.
    EXPECT_EQ(reread.staffDisplayName.has_value(), true);
}

TEST_F(OperationsRepositoryOnStack, ExpiringOperationsComeSoonestFirstWithOnlyTheirExpiringLines)
{
    // Expiries are days after this date. Presto lists its later line first, at 90 days, and has
    // another at day 0, so sorting by the first line instead of the earliest would put it last.
    const QDateTime base(QDate(2027, 6, 1), QTime(0, 0));
    saved(u"tardi"_s, {lineOf(OperationType::energy, {}, base.addDays(60)), lineOf(OperationType::al)});
    saved(u"presto"_s, {lineOf(OperationType::fin, {}, base.addDays(90)), lineOf(OperationType::fin, {}, base)});
    saved(u"nessuna"_s, {lineOf(OperationType::al)});
    // Saved without a store despite its reference, so it belongs in the list asked for by store.
    saved(u"altro negozio"_s, {lineOf(OperationType::fin, {}, base.addDays(1))}, false);

    const QList<OperationModel> expiring =
        testing::runTask(m_repository->fetchExpiringOperations(m_mine.companyId, m_mine.storeId));
    // Three of four: nessuna has no line with an expiry. The order follows days 0, 1 and 60.
    ASSERT_EQ(expiring.size(), 3);
    EXPECT_EQ(expiring.at(0).reference, u"presto"_s);
    EXPECT_EQ(expiring.at(1).reference, u"altro negozio"_s);
    EXPECT_EQ(expiring.at(2).reference, u"tardi"_s);
    EXPECT_EQ(expiring.at(2).details.size(), 1) << "only the lines that expire are carried";
    EXPECT_EQ(OperationsRepository::getEarliestExpiration(expiring.at(0)), base);

    EXPECT_TRUE(failureOf(m_repository->fetchExpiringOperations(u"nessuna-azienda"_s, {}))
                    .startsWith(u"Exception: Errore nel recupero contratti/operazioni in scadenza: "_s))
        << "a failed read is told, never an empty list";
}

// The program's zone is set apart from the database session's (Rome against UTC, or UTC against Rome), so
// bounds sent without their offset would count the wrong hour at each end of December.
TEST_F(OperationsRepositoryOnStack, MonthlyCallBacksCountTheLocalMonthWhateverTheDatabaseZone)
{
    const QString databaseZone = testing::SuperuserSession(m_stack).query("show timezone").value(0).value(0);
    const QByteArray previousZone = qgetenv("TZ");
    // Picks whichever zone the database does not use, so local and database months differ at their
    // edges.
    qputenv("TZ", databaseZone == u"UTC"_s || databaseZone == u"Etc/UTC"_s ? "Europe/Rome" : "UTC");
    // The C library takes up the changed variable through this call. It comes before any local
    // time is built below.
    tzset();
    const auto at = [](QDate day, QTime time) { return QDateTime(day, time).toUTC().toString(Qt::ISODate); };
    // Saves first and moves the creation stamp afterwards, since the stamp cannot be chosen on the
    // way in.
    const auto withStamp = [this](const QString &reference, QList<OperationDetailModel> lines, const QString &utc,
                                  OperationStatus status = OperationStatus::success) {
        createdAt(saved(reference, std::move(lines), true, status).id.value(), utc);
    };
    const OperationDetailModel callBack = lineOf(OperationType::ricontatto);
    OperationDetailModel many = callBack;
    many.quantity = 3;
    // With the program in Rome this is 23:30 UTC on 30 November, and the New Year one is 23:30 UTC
    // on 31 December; months cut in UTC would swap them.
    withStamp(u"primo di dicembre"_s, {callBack}, at(QDate(2026, 12, 1), QTime(0, 30)));
    withStamp(u"ultimo di dicembre"_s, {callBack, many, lineOf(OperationType::al)},
              at(QDate(2026, 12, 31), QTime(23, 30)));
    withStamp(u"fine novembre"_s, {callBack}, at(QDate(2026, 11, 30), QTime(23, 30)));
    withStamp(u"capodanno"_s, {callBack, callBack, callBack}, at(QDate(2027, 1, 1), QTime(0, 30)));
    withStamp(u"fallita"_s, {callBack}, at(QDate(2026, 12, 10), QTime(12, 0)), OperationStatus::failure);
    // The 20th merely names the month; stamps from its first and last half hour count as well.
    const QHash<QString, int> counts = testing::runTask(
        m_repository->getMonthlyRicontattiCountsByStaff(m_mine.companyId, QDate(2026, 12, 20), m_mine.storeId));
    // One line from the first of December and two from the last. The line with quantity 3 counts
    // once, the failed operation not at all, and the neighbouring months stay out.
    EXPECT_EQ(counts, (QHash<QString, int>{{m_mine.staffId, 3}}));

    EXPECT_TRUE(
        failureOf(m_repository->getMonthlyRicontattiCountsByStaff(u"nessuna"_s, QDate(2026, 12, 1), m_mine.storeId))
            .startsWith(u"Exception: Errore nel recupero conteggi ricontatti del mese: "_s))
        << "a failed read is told, never zero counts";
    // A null value means the variable was unset, which is not the same as empty. The checks above
    // are EXPECTs, so a failed one still reaches this point; an ASSERT would leave the changed
    // zone to later tests.
    if (previousZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previousZone);
    tzset();
}

TEST_F(OperationsRepositoryOnStack, AnotherShopNeitherReadsNorDeletesMyOperations)
{
    const QString id = saved(u"mia"_s, {lineOf(OperationType::mnp)}).id.value();
    // The same repository class over the other shop's session, so any difference comes from who is
    // signed in.
    OperationsRepository theirs(m_theirClient);
    EXPECT_FALSE(testing::runTask(theirs.getOperationById(id)));
    // Asks for my company by its real id, so the zero comes from the reader's rights and not from
    // a wrong filter.
    EXPECT_EQ(testing::runTask(theirs.fetchPaginatedOperations(m_mine.companyId, 25, 1, {})).totalCount, 0);
    testing::runTask(theirs.deleteOperation(id));
    // The deletion has run to its end, yet the owner still reads the operation and the superuser
    // count still finds its line.
    EXPECT_TRUE(testing::runTask(m_repository->getOperationById(id)));
    EXPECT_EQ(linesOf(id), 1);
}

} // namespace
} // namespace korvan
