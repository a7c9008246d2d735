/*
 * Counts the pieces of a target's operations and turns them into progress for the store and its
 * staff. A single target and a batch differ in the reading only: the batch asks for many periods
 * at once and then hands the rows back to their targets, after which both go through
 * aggregateOperationCounts and progressOf. Counts and quotas are matched by position, so the
 * category order must be the same wherever they meet. The time is fixed once, before the read, so
 * all results of a batch are measured against the same moment.
 */
#include "features/targets/services/target_progress_service.h"

#include "core/data/every_page.h"
#include "core/data/repository_failure.h"
#include "core/utils/working_days_helper.h"
#include "features/operations/models/operation_type.h"

#include <supabase/client.h>
#include <supabase/postgrest_encoding.h>

#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// The lines come embedded in their operation, with the provider's name nested in each, so a row
// holds all that the aggregation looks up by name. The batch read also needs id, to drop repeated
// rows.
const QString TargetProgressService::kOperationsSelect =
    u"id, store_id, staff_id, created_at, status, is_business, "
    "operation_details(type, sub_type, quantity, provider_id, providers(name))"_s;

namespace {

// The values are indexes into CategoryCounts, and categoriesOf pairs the same index with a row of
// kCategoryQuotaFields. Moving or inserting a name here without the same change there would set
// pieces against another category's quota.
enum Category : std::size_t {
    mnp,
    unica,
    nip,
    business,
    contenuti,
    calcio,
    fin,
    upselling,
    cb,
    al,
    telepass,
    energiaNerox,
    energiaAltri,
    ricontatti,
};

// The categories one line counts in; a calcio line is also a contenuti one.
QList<Category> categoriesOfLine(std::optional<OperationType> type, bool businessOperation, const QString &subType,
                                 const QString &providerName)
{
    if (!type)
        return {};
    // Tested before the switch so that the flag on the operation outranks the type of its lines:
    // an fwa line, which otherwise counts nowhere, counts as business in a business operation.
    if (*type == OperationType::business || businessOperation)
        return {business};
    switch (*type) {
    case OperationType::al:
        return {al};
    case OperationType::mnp:
        return {mnp};
    case OperationType::nip:
        return {nip};
    case OperationType::unica:
        return {unica};
    case OperationType::telepass:
        return {telepass};
    case OperationType::fin:
        return {fin};
    case OperationType::cb:
        return {cb};
    case OperationType::upselling:
        return {upselling};
    case OperationType::energy:
        // A line without a provider name lands in energiaAltri, since an empty text does not
        // contain the word.
        return {providerName.trimmed().toLower().contains(u"nerox"_s) ? energiaNerox : energiaAltri};
    case OperationType::entertainment:
        // The match is case-sensitive and relies on the caller having lowered the sub-type, as
        // aggregateOperationCounts does.
        if (subType.contains(u"calcio"_s))
            return {calcio, contenuti};
        return {contenuti};
    case OperationType::ricontatto:
        return {ricontatti};
    case OperationType::business:
    case OperationType::fwa:
    case OperationType::altro:
        return {};
    }
    return {};
}

// A quantity counts whole pieces; one left out, or below one, is one piece.
qint64 piecesOf(const QJsonValue &quantity)
{
    // Only a JSON number is read; a quantity sent as text is treated as left out. So 2.9 counts as
    // 2, while 0.5, -3 and "4" each count as 1.
    const double value = quantity.isDouble() ? std::trunc(quantity.toDouble()) : 0.0;
    return value >= 1 ? static_cast<qint64>(value) : 1;
}

std::optional<QString> textOrNone(const QJsonValue &value)
{
    // Tells a null or missing field from an empty text, which stays a value.
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Halves away from zero, whatever the sign.
qint64 sharedQuota(qint64 storeQuota, int divisor)
{
    // Rounding each share means the shares need not add up to the store's quota: 10 among 4 is
    // 2.5, so 3 each and 12 together. The divisor must not be zero, which progressOf ensures.
    return static_cast<qint64>(std::round(static_cast<double>(storeQuota) / divisor));
}

QList<CategoryProgress> categoriesOf(const CategoryCounts &counts, const TargetMetrics &quotas,
                                     const WorkingDaysPeriod &days)
{
    QList<CategoryProgress> categories;
    // The index serves both the quota table and the counts, so the table may not grow past the
    // size of CategoryCounts.
    for (std::size_t i = 0; i < kCategoryQuotaFields.size(); ++i) {
        const CategoryQuotaFields &fields = kCategoryQuotaFields[i];
        const QString key = QString::fromLatin1(fields.key);
        categories.append(CategoryProgress::calculate(key, targetCategoryLabel(key), counts[i], quotas.*fields.s1,
                                                      quotas.*fields.s2, days.elapsed, days.remaining, days.total));
    }
    return categories;
}

TargetMetrics dividedBy(const TargetMetrics &store, int divisor)
{
    TargetMetrics shared;
    // S1 and S2 are rounded separately. A small quota can vanish in the split: 1 among 3 gives 0,
    // which the progress then treats as not set.
    for (const CategoryQuotaFields &fields : kCategoryQuotaFields) {
        shared.*fields.s1 = sharedQuota(store.*fields.s1, divisor);
        shared.*fields.s2 = sharedQuota(store.*fields.s2, divisor);
    }
    return shared;
}

bool hasQuota(const TargetMetrics &metrics)
{
    qint64 s1 = 0;
    qint64 s2 = 0;
    for (const CategoryQuotaFields &fields : kCategoryQuotaFields) {
        s1 += metrics.*fields.s1;
        s2 += metrics.*fields.s2;
    }
    return s1 >= 1 || s2 > 0;
}

// The read of one target's operations, as one branch of a read of several.
QString periodCondition(const TargetModel &target)
{
    using supabase::postgrest::condition;
    // The text also serves as the identity of a period: the batch read drops repeats by it, and
    // the regrouping counts a store's distinct periods by it. Targets with the same company, store
    // and bounds must therefore give the same text.
    return u"and("_s + condition(u"company_id"_s, u"eq"_s, target.companyId) + u',' +
           condition(u"store_id"_s, u"eq"_s, target.storeId.value_or(QString())) + u',' +
           condition(u"created_at"_s, u"gte"_s, targetBoundText(target.startDay)) + u',' +
           condition(u"created_at"_s, u"lte"_s, targetBoundText(target.endDay)) + u')';
}

bool hasStore(const TargetModel &target)
{
    // Both ways of reading ask this first, so a target without a store gets zero counts instead of
    // a query on an empty store id.
    return target.storeId && !target.storeId->isEmpty();
}

// A timestamp as "yyyy-MM-ddTHH:mm:ss.ffffff": the wall-clock time of its own zone, or the UTC time. Texts of
// this shape order as the times they stand for.
QString comparableTime(const QString &stamp, bool inUtc)
{
    // 19 characters reach up to the seconds. Anything shorter gives an empty text, which orders
    // before every real time.
    if (stamp.size() < 19)
        return {};
    // The search starts behind the seconds, so the dashes of the date are not taken for the sign
    // of an offset.
    qsizetype zoneAt = 19;
    while (zoneAt < stamp.size() && stamp[zoneAt] != u'+' && stamp[zoneAt] != u'-' && stamp[zoneAt] != u'Z')
        ++zoneAt;
    QString seconds = stamp.left(19);
    // Some texts separate date and time with a space; one separator for all keeps it from deciding
    // the order.
    seconds[10] = u'T';
    // The dot sits at 19 and the digits start at 20. Filling up or cutting to six digits makes
    // text order match numeric order: "5" becomes "500000" and sorts after "123456".
    const QString fraction = zoneAt > 20 ? stamp.mid(20, zoneAt - 20) : QString();
    // Only the whole seconds are converted, as a change of zone leaves the fraction alone:
    // 2024-05-01T00:30:00+02:00 becomes 2024-04-30T22:30:00. A stamp without a zone, or one that
    // does not parse, keeps its wall-clock time.
    if (inUtc && zoneAt < stamp.size()) {
        const QDateTime at = QDateTime::fromString(seconds + stamp.mid(zoneAt), Qt::ISODate);
        if (at.isValid())
            seconds = at.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    }
    return seconds + u'.' + fraction.leftJustified(6, u'0', true);
}

// A period bound as the backend takes it: a text without an offset is a wall-clock time of the backend's own
// zone, the zone in which it also writes the instants it returns, so the two compare as wall-clock texts; a
// UTC bound compares with the UTC time. Wall-clock texts order as their instants everywhere but inside the
// hour a clock turn repeats or skips, where no month bound lies.
struct Bound
{
    QString time;
    bool utc = false;

    // A text ending in Z already states UTC, so cutting off the zone is enough and no conversion
    // is asked for.
    explicit Bound(const QString &text) : time(comparableTime(text, false)), utc(text.endsWith(u'Z')) {}
};

// A row with its times worked out once, because it may be compared with the bounds of several
// targets. utcTime is left empty when no target of the batch has a UTC bound.
struct StampedOperation
{
    QJsonValue operation;
    QString companyId;
    QString wallTime;
    QString utcTime;

    [[nodiscard]] const QString &time(const Bound &bound) const { return bound.utc ? utcTime : wallTime; }
};

// Which of the operations read for several targets, those of the target's store, are this target's: those its
// own read would return. Only the periods of one store need telling apart; a store with a single period owns
// every row of its store that came back, as the read chose them.
QJsonArray operationsOf(const TargetModel &target, const std::vector<StampedOperation> &ofItsStore,
                        bool storeHasOnePeriod)
{
    const Bound from(targetBoundText(target.startDay));
    const Bound to(targetBoundText(target.endDay));
    QJsonArray own;
    for (const StampedOperation &operation : ofItsStore) {
        // The rows are grouped by store alone, so the company is checked even when the store has a
        // single period.
        if (operation.companyId != target.companyId)
            continue;
        // Both ends are inclusive, like the gte and lte of the read. Each bound picks the form of
        // the time it compares with, so one may be in UTC and the other not.
        if (storeHasOnePeriod || (operation.time(from) >= from.time && operation.time(to) <= to.time))
            own.append(operation.operation);
    }
    return own;
}

// Periods asked in one read: four conditions each, with the status one well under the thousand conditions a
// request may carry.
constexpr qsizetype kPeriodsPerRead = 200;

// Every row the read finds, however many pages of answer it takes, or the failure a target's read reports.
QCoro::Task<QJsonArray> everyRow(supabase::QueryBuilder read)
{
    try {
        // Awaited inside the try on purpose: a failure surfaces at the co_await, and only there
        // can the catch below give it the target's message.
        co_return co_await readRows(std::move(read));
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore nel caricamento delle operazioni per il target: "_s, error);
    }
}

} // namespace

TargetProgressService::TargetProgressService(std::shared_ptr<supabase::Client> client, std::shared_ptr<Clock> clock)
    : m_client(std::move(client)), m_clock(std::move(clock))
{
}

// The target is taken by value because the coroutine suspends during the read and uses it again
// afterwards, when a caller's temporary could be gone.
QCoro::Task<TargetProgressModel> TargetProgressService::calculateTargetProgress(TargetModel target,
                                                                                std::optional<QDateTime> now) const
{
    const QDateTime at = now.value_or(m_clock->now());
    const QJsonArray operations = co_await periodOperations(target);
    co_return progressOf(target, aggregateOperationCounts(operations), at);
}

QCoro::Task<QHash<QString, TargetProgressModel>>
TargetProgressService::calculateTargetsProgress(std::vector<TargetModel> targets, std::optional<QDateTime> now) const
{
    const QDateTime at = now.value_or(m_clock->now());
    const QJsonArray read = co_await periodsOperations(targets);
    // Converting a stamp means parsing a date, so it is done only if some bound is in UTC. A bound
    // text ending in Z makes operationsOf compare utcTime, which is filled in under this condition
    // alone.
    const bool utcBounds = std::any_of(targets.begin(), targets.end(), [](const TargetModel &target) {
        return target.startDay.timeSpec() == Qt::UTC || target.endDay.timeSpec() == Qt::UTC;
    });
    QHash<QString, std::vector<StampedOperation>> byStore;
    for (const QJsonValue operation : read) {
        const QJsonObject row = operation.toObject();
        const QString createdAt = row.value(u"created_at"_s).toString();
        byStore[row.value(u"store_id"_s).toString()].push_back(
            StampedOperation{.operation = operation,
                             .companyId = row.value(u"company_id"_s).toString(),
                             .wallTime = comparableTime(createdAt, false),
                             .utcTime = utcBounds ? comparableTime(createdAt, true) : QString()});
    }
    // Sets, so that two targets with the same period still leave their store with one; both then
    // receive all of its rows.
    QHash<QString, QSet<QString>> periodsOfStore;
    for (const TargetModel &target : targets) {
        if (hasStore(target))
            periodsOfStore[*target.storeId].insert(periodCondition(target));
    }
    // Stands in for a store without rows. Being a named object of the same const type, it lets the
    // choice below yield a reference, so no vector is copied.
    const std::vector<StampedOperation> none;
    QHash<QString, TargetProgressModel> progress;
    for (const TargetModel &target : targets) {
        // Without an id there is no key to file the result under. The target still took part
        // above: its period was read and counted, so the store's rows are told apart by time when
        // another target has a different period.
        if (!target.id)
            continue;
        QJsonArray own;
        if (hasStore(target)) {
            const auto ofItsStore = byStore.constFind(*target.storeId);
            own = operationsOf(target, ofItsStore == byStore.cend() ? none : *ofItsStore,
                               periodsOfStore.value(*target.storeId).size() == 1);
        }
        // Should an id occur twice, the later target replaces the earlier one.
        progress.insert(*target.id, progressOf(target, aggregateOperationCounts(own), at));
    }
    co_return progress;
}

QCoro::Task<QJsonArray> TargetProgressService::periodsOperations(const std::vector<TargetModel> &targets) const
{
    QStringList periods;
    for (const TargetModel &target : targets) {
        if (!hasStore(target))
            continue;
        const QString period = periodCondition(target);
        if (!periods.contains(period))
            periods.append(period);
    }
    // One branch per period: the backend picks each target's rows exactly as that target's own read would. An
    // operation inside periods of two reads comes back twice and is kept once.
    QJsonArray operations;
    QSet<QString> seen;
    // 450 periods make three reads, of 200, 200 and 50, as mid stops at the end of the list. With
    // no period the loop does not run and nothing is requested.
    for (qsizetype first = 0; first < periods.size(); first += kPeriodsPerRead) {
        // company_id is selected here on top of the usual columns because operationsOf needs it to
        // tell the companies apart; a single target's read filters by it instead.
        supabase::QueryBuilder read = m_client->from(u"operations"_s)
                                          .select(u"company_id, "_s + kOperationsSelect)
                                          .neq(u"status"_s, u"failure"_s)
                                          .orFilter(periods.mid(first, kPeriodsPerRead).join(u','));
        const QJsonArray rows = co_await everyRow(std::move(read));
        for (const QJsonValue row : rows) {
            const QString id = row.toObject().value(u"id"_s).toString();
            if (!seen.contains(id)) {
                seen.insert(id);
                operations.append(row);
            }
        }
    }
    co_return operations;
}

QCoro::Task<QJsonArray> TargetProgressService::periodOperations(const TargetModel &target) const
{
    if (!hasStore(target))
        co_return QJsonArray();
    // These conditions mirror those of periodCondition plus the status filter of the batch read.
    // They must change together, or a target would show different progress alone and in a batch.
    supabase::QueryBuilder read = m_client->from(u"operations"_s)
                                      .select(kOperationsSelect)
                                      .eq(u"company_id"_s, target.companyId)
                                      .eq(u"store_id"_s, *target.storeId)
                                      .neq(u"status"_s, u"failure"_s)
                                      .gte(u"created_at"_s, targetBoundText(target.startDay))
                                      .lte(u"created_at"_s, targetBoundText(target.endDay));
    co_return co_await everyRow(std::move(read));
}

OperationCounts TargetProgressService::aggregateOperationCounts(const QJsonArray &operations)
{
    OperationCounts counts;
    for (const QJsonValue operationValue : operations) {
        const QJsonObject operation = operationValue.toObject();
        const std::optional<QString> staffId = textOrNone(operation.value(u"staff_id"_s));
        CategoryCounts *staffCounts = nullptr;
        if (staffId) {
            // Registered before any line is looked at, so a member whose lines all count nowhere
            // still appears in staffOrder and can get an entry in progressOf.
            if (!counts.staff.contains(*staffId)) {
                counts.staffOrder.append(*staffId);
                counts.staff.insert(*staffId, CategoryCounts{});
            }
            // Points into the hash and is fetched after the insertion, since inserting may move
            // the entries. It is used only until the next operation. Without a staff id it stays
            // null and the pieces go to the store alone.
            staffCounts = &counts.staff[*staffId];
        }
        const bool businessOperation = operation.value(u"is_business"_s).toBool(false);
        for (const QJsonValue lineValue : operation.value(u"operation_details"_s).toArray()) {
            const QJsonObject line = lineValue.toObject();
            const QString subType = line.value(u"sub_type"_s).toString().trimmed().toLower();
            // A missing or null provider becomes an empty object and then an empty name, so no
            // separate check is needed.
            const QString providerName = line.value(u"providers"_s).toObject().value(u"name"_s).toString().toLower();
            const qint64 pieces = piecesOf(line.value(u"quantity"_s));
            const auto type = operationTypeFromValue(textOrNone(line.value(u"type"_s)));
            for (const Category category : categoriesOfLine(type, businessOperation, subType, providerName)) {
                // The full quantity goes to each category of the line: a calcio line of 2 adds 2
                // to calcio and 2 to contenuti.
                counts.store[category] += pieces;
                if (staffCounts)
                    (*staffCounts)[category] += pieces;
            }
        }
    }
    return counts;
}

TargetProgressModel TargetProgressService::progressOf(const TargetModel &target, const OperationCounts &counts,
                                                      const QDateTime &now)
{
    // Only the dates enter the calculation, so the time of day in the bounds and in "now" makes no
    // difference here.
    const WorkingDaysPeriod days =
        WorkingDaysHelper::calculateWorkingDaysPeriod(target.startDay.date(), target.endDay.date(), now.date());
    const QString targetId = target.id.value_or(QString());
    // Store and staff entries differ only in the person, the pieces and the quotas; the target and
    // the working days are the same for all.
    const auto entry = [&](std::optional<QString> staffId, std::optional<QString> staffName,
                           const CategoryCounts &pieces, const TargetMetrics &quotas) {
        return TargetProgressModel{.targetId = targetId,
                                   .storeId = target.storeId,
                                   .staffId = std::move(staffId),
                                   .staffName = std::move(staffName),
                                   .totalWorkingDays = days.total,
                                   .elapsedWorkingDays = days.elapsed,
                                   .remainingWorkingDays = days.remaining,
                                   .categories = categoriesOf(pieces, quotas, days),
                                   .staffProgress = {}};
    };

    std::vector<const IndividualTargetModel *> active;
    QSet<QString> inactiveStaff;
    // A share without a staff record counts as active; only a record that says otherwise excludes
    // it. The pointers refer to the target's own list, which stays unchanged during this method.
    for (const IndividualTargetModel &share : target.individualTargets) {
        if (share.staff && !share.staff->isActive)
            inactiveStaff.insert(share.staffId);
        else
            active.push_back(&share);
    }
    // One active member with a quota switches all active shares to their own metrics. A member
    // whose metrics are empty then shows categories that are not set, not an equal part of the
    // store's quota.
    const bool ownQuotas =
        std::any_of(active.begin(), active.end(), [](const IndividualTargetModel *s) { return hasQuota(s->metrics); });
    // The quota is split among the active shares or, without any, among the staff seen in the
    // operations. The final 1 keeps the divisor from being zero when there are neither.
    const int divisor = !active.empty()                ? static_cast<int>(active.size())
                        : !counts.staffOrder.isEmpty() ? static_cast<int>(counts.staffOrder.size())
                                                       : 1;
    const TargetMetrics shared = dividedBy(target.metrics, divisor);

    TargetProgressModel store = entry(std::nullopt, std::nullopt, counts.store, target.metrics);
    // A second entry for the same member replaces the first in place, so each staffId occurs once
    // and keeps its original position.
    const auto put = [&store](TargetProgressModel staffEntry) {
        for (TargetProgressModel &existing : store.staffProgress) {
            if (existing.staffId == staffEntry.staffId) {
                existing = std::move(staffEntry);
                return;
            }
        }
        store.staffProgress.push_back(std::move(staffEntry));
    };
    for (const IndividualTargetModel *share : active) {
        // A member with a share but no operations gets zero counts and is still listed.
        const CategoryCounts pieces = counts.staff.value(share->staffId, CategoryCounts{});
        put(entry(share->staffId, share->staff ? std::optional(share->staff->name) : std::nullopt, pieces,
                  ownQuotas ? share->metrics : shared));
    }
    // Members who have operations but no share follow, in first-seen order and unnamed, since the
    // rows carry only their id. Inactive ones are skipped, though their pieces stay in the store's
    // count.
    for (const QString &staffId : counts.staffOrder) {
        if (inactiveStaff.contains(staffId) || store.staff(staffId))
            continue;
        put(entry(staffId, std::nullopt, counts.staff.value(staffId), shared));
    }
    return store;
}

} // namespace korvan
