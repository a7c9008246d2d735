/*
 * Reads and writes store targets and their staff shares through two table repositories, one per
 * table, both given the same company source. Each read or write builds its query in a lambda,
 * waits for the answer and turns an exception into a failure that opens with that operation's own
 * text. Successful writes end in announceChange, which queues the change signal that lists can
 * follow. A target has to be saved before its shares, because each share carries the target's id.
 */
#include "features/targets/data/targets_repository.h"

#include "core/data/repository_failure.h"

#include <supabase/client.h>

#include <QSet>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kListFailure = u"Errore nel recupero degli obiettivi di negozio: "_s;
const QString kReadFailure = u"Errore nel recupero dell'obiettivo di negozio: "_s;
const QString kMonthFailure = u"Errore nel recupero dell'obiettivo del mese: "_s;
const QString kSaveFailure = u"Errore nel salvataggio dell'obiettivo di negozio: "_s;
const QString kSharesFailure = u"Errore nel salvataggio degli obiettivi individuali: "_s;
const QString kDeleteFailure = u"Errore nell'eliminazione dell'obiettivo di negozio: "_s;

// Shared by the list and the month lookup, so both rank periods by their start in the same way.
supabase::QueryBuilder latestStartFirst(supabase::QueryBuilder query)
{
    return query.order(u"start_day"_s);
}

// Of two targets starting on the same day the one made last wins, so that a target just saved for a
// month that already had one is the month's target at once.
supabase::QueryBuilder latestStartThenNewest(supabase::QueryBuilder query)
{
    return latestStartFirst(query).order(u"created_at"_s);
}

} // namespace

// The embedded names must match the columns that read them: "stores", "individual_targets" and
// "staff_members" are the keys the models look up in each row.
const QString TargetsRepository::kTargetSelect = u"*, stores(*), individual_targets(*, staff_members(*))"_s;
const QString TargetsRepository::kShareSelect = u"*, staff_members(*)"_s;

// m_targets is declared before m_shares and so is built first: it copies the client and the
// company source, and only then may m_shares take them by move.
TargetsRepository::TargetsRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId,
                                     QObject *parent)
    : QObject(parent),
      m_targets(client, {.table = u"targets"_s, .select = kTargetSelect, .companyId = companyId}),
      m_shares(std::move(client),
               {.table = u"individual_targets"_s, .select = kShareSelect, .companyId = std::move(companyId)})
{
}

QCoro::Task<std::vector<TargetModel>> TargetsRepository::getStoreTargets(std::optional<QString> storeId) const
{
    try {
        // The lambda refers to storeId, which is a by-value parameter and therefore stays in the
        // coroutine's frame until the read ends.
        co_return co_await m_targets.list(QString(), [&storeId](supabase::QueryBuilder query) {
            if (storeId && !storeId->isEmpty())
                query = query.eq(u"store_id"_s, *storeId);
            return latestStartFirst(query);
        });
    } catch (const std::exception &error) {
        raiseFailureWithCause(kListFailure, error);
    }
}

QCoro::Task<std::optional<TargetModel>> TargetsRepository::getStoreTargetForMonth(QDateTime month,
                                                                                  QString storeId) const
{
    // Bounds as the shop's wall clock reads them; the backend compares them in the shop's zone.
    const QDate day = month.toLocalTime().date();
    // Two periods overlap when each starts before the other ends. For March 2025 the bounds are
    // 2025-03-01T00:00:00.000 and 2025-03-31T23:59:59.000, so a target from 15 February to 10
    // March matches: its end is not before the first bound and its start is not after the last.
    const QString first = targetBoundText(firstMomentOfMonth(day));
    const QString last = targetBoundText(lastSecondOfMonth(day));
    try {
        co_return co_await m_targets.maybeOne(QString(), [&](supabase::QueryBuilder query) {
            return latestStartThenNewest(
                       query.eq(u"store_id"_s, storeId).gte(u"end_day"_s, first).lte(u"start_day"_s, last))
                .limit(1);
        });
    } catch (const std::exception &error) {
        raiseFailureWithCause(kMonthFailure, error);
    }
}

QCoro::Task<std::optional<TargetModel>> TargetsRepository::getStoreTargetById(QString id) const
{
    try {
        co_return co_await m_targets.byId(std::move(id), QString());
    } catch (const std::exception &error) {
        raiseFailureWithCause(kReadFailure, error);
    }
}

QCoro::Task<TargetModel> TargetsRepository::saveStoreTarget(TargetModel target)
{
    try {
        // The stored row is what callers need next, as a new target gets its id only here.
        TargetModel stored = co_await m_targets.upsert(std::move(target), QString());
        announceChange();
        co_return stored;
    } catch (const std::exception &error) {
        raiseFailureWithCause(kSaveFailure, error);
    }
}

QCoro::Task<std::vector<IndividualTargetModel>>
TargetsRepository::saveIndividualTargets(std::vector<IndividualTargetModel> shares)
{
    if (shares.empty())
        co_return std::vector<IndividualTargetModel>();
    // Both collections are filled before the shares are moved into the upsert, after which the
    // vector can no longer be read. The set keeps one clean-up per target however many shares name
    // it.
    QSet<QString> targetIds;
    QVariantList listedStaff;
    for (const IndividualTargetModel &share : shares) {
        targetIds.insert(share.targetId);
        listedStaff.append(share.staffId);
    }
    // Merged on the member, not on the id: a retry or a share made again after a failure updates the
    // member's row instead of meeting the one-share-per-member rule. A share without id gets a new one.
    supabase::UpsertOptions byMember;
    byMember.onConflict = u"target_id,staff_id"_s;
    // Lets a column missing from a row take the table's default instead of null, which is how a
    // share without an id gets one.
    byMember.defaultToNull = false;
    std::vector<IndividualTargetModel> stored;
    try {
        stored = co_await m_shares.upsertAll(std::move(shares), QString(), byMember);
    } catch (const std::exception &error) {
        raiseFailureWithCause(kSharesFailure, error);
    }
    // Announced before the clean-up, since the new shares are stored by now and listeners must
    // hear of them even if a removal below fails.
    announceChange();
    // Only after the new shares are stored: a failure here leaves the old ones, never none.
    try {
        for (const QString &targetId : std::as_const(targetIds)) {
            co_await m_shares.removeWhere(
                [&targetId, &listedStaff](supabase::QueryBuilder query) {
                    // With members A and B listed and rows stored for A, B and C, only C's row
                    // goes. The list is never empty here because an empty call has already
                    // returned.
                    return query.eq(u"target_id"_s, targetId).notFilter(u"staff_id"_s, u"in"_s, listedStaff);
                },
                QString());
        }
    } catch (const std::exception &error) {
        raiseFailureWithCause(kSharesFailure, error);
    }
    co_return stored;
}

// The way to clear a target's shares, since saveIndividualTargets does nothing with an empty list.
QCoro::Task<> TargetsRepository::removeIndividualTargets(QString targetId)
{
    try {
        co_await m_shares.removeWhere(
            [&targetId](supabase::QueryBuilder query) { return query.eq(u"target_id"_s, targetId); }, QString());
    } catch (const std::exception &error) {
        raiseFailureWithCause(kSharesFailure, error);
    }
    announceChange();
}

QCoro::Task<> TargetsRepository::deleteStoreTarget(QString id)
{
    try {
        co_await m_targets.remove(id, QString());
    } catch (const std::exception &error) {
        raiseFailureWithCause(kDeleteFailure, error);
    }
    announceChange();
}

void TargetsRepository::announceChange()
{
    // Queued, so listeners run from the event loop and not inside the writing coroutine, and a
    // reload they start cannot re-enter it. Qt drops the call if the repository is destroyed
    // first.
    QMetaObject::invokeMethod(this, &TargetsRepository::onTargetsChanged, Qt::QueuedConnection);
}

} // namespace korvan
