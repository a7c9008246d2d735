/*
 * Holds the target editor's state from opening to saving. Opening it or changing the store loads
 * the staff and builds one share for each active member; the edits then replace parts of a copied
 * state and emit it. Saving hands copies to a unit of work that stores the target first, because
 * the shares need its id, and then stores or removes the shares. The outcome comes back with any
 * failure of the shares kept apart, so the editor learns the id before it reports the error.
 */
#include "features/targets/blocs/target_form_cubit.h"

#include "core/blocs/unit_of_work.h"
#include "core/data/app_exception.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/staff/staff.h"
#include "features/targets/data/targets_repository.h"

#include <QDebug>

#include <cmath>
#include <exception>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<StaffMemberModel> activeOf(const std::vector<StaffMemberModel> &staff)
{
    std::vector<StaffMemberModel> active;
    for (const StaffMemberModel &member : staff) {
        if (member.isActive)
            active.push_back(member);
    }
    return active;
}

// Either source is enough: the list of assigned ids or the assigned store objects.
bool worksIn(const StaffMemberModel &member, const QString &storeId)
{
    if (member.assignedStoreIds.contains(storeId))
        return true;
    return std::any_of(member.assignedStores.begin(), member.assignedStores.end(),
                       [&storeId](const StoreModel &store) { return store.id == storeId; });
}

// The store's members as the staff holder knows them, else as the backend lists them, else the
// company's members assigned to the store, else everybody active: an editor without staff is worse
// than one with a member too many.
QCoro::Task<std::vector<StaffMemberModel>> activeStoreStaff(std::shared_ptr<StaffCubit> staff,
                                                            std::shared_ptr<StaffRepository> repository,
                                                            QString companyId, QString storeId)
{
    try {
        // While another load is running it is not started a second time; the list may then still
        // be empty, and the later steps make up for it.
        if (staff->state().allStaff.empty() && staff->state().status != StaffStatus::loading)
            co_await staff->loadAllStaff();
        std::vector<StaffMemberModel> candidates;
        // With an empty store id both store reads are skipped and the choice starts from the
        // company's members.
        if (!storeId.isEmpty()) {
            co_await staff->loadStaffForStore(storeId);
            const auto &byStore = staff->state().staffByStore;
            if (const auto found = byStore.find(storeId); found != byStore.end())
                candidates = found->second;
            if (candidates.empty())
                candidates = co_await repository->getStaffMembersInStore(storeId);
        }
        if (!candidates.empty())
            co_return activeOf(candidates);
        std::vector<StaffMemberModel> assigned;
        for (const StaffMemberModel &member : activeOf(staff->state().allStaff)) {
            if (worksIn(member, storeId))
                assigned.push_back(member);
        }
        if (!assigned.empty())
            co_return assigned;
        std::vector<StaffMemberModel> everybody = activeOf(staff->state().allStaff);
        if (!everybody.empty())
            co_return everybody;
        // Reached only when the holder knows no active member at all, so the repository is asked
        // for the whole company.
        co_return activeOf(co_await repository->getStaffMembers(companyId, std::nullopt));
    } catch (const std::exception &error) {
        qWarning().noquote() << u"Errore nel recupero dello staff per store "_s + storeId + u": "_s + errorText(error);
    }
    // After a failed read the answer is whatever the holder has, which may be an empty list.
    co_return activeOf(staff->state().allStaff);
}

// The member's id is dereferenced unchecked, so callers must skip members without one. For a
// target not yet stored the target id stays empty until the save fills it in.
IndividualTargetModel blankShare(const StaffMemberModel &member, const TargetModel &target, const QString &companyId)
{
    return IndividualTargetModel{
        .targetId = target.id.value_or(QString()), .companyId = companyId, .staffId = *member.id, .staff = member};
}

// What a save stored: the target with its id, and the failure of its staff shares when they were not stored.
struct TargetSaved
{
    TargetModel target;
    std::exception_ptr sharesFailure;
};

// The whole save of a target, on copies: the target, then its staff shares under its id, to the end also when
// the editor is left meanwhile (the sources hold the repository). A failure of the shares is handed back beside
// the stored target rather than thrown, so that its id is not lost.
QCoro::Task<TargetSaved> storeTargetAndShares(TargetFormSources sources, TargetModel target,
                                              std::vector<IndividualTargetModel> shares)
{
    // Must be read before the target is moved into the save. It tells a newly created target,
    // which has no earlier shares to remove, from one that was already stored.
    const bool wasStored = target.id.has_value();
    // Awaited apart: awaited inside a braced initializer, GCC destroys the answer twice.
    TargetModel stored = co_await sources.saveStoreTarget(std::move(target));
    TargetSaved saved{.target = std::move(stored)};
    try {
        if (saved.target.id && !shares.empty()) {
            for (IndividualTargetModel &share : shares) {
                // Overwrites whatever the share held: shares built for a new target carry an empty
                // id until here.
                share.targetId = *saved.target.id;
                share.companyId = saved.target.companyId;
            }
            co_await sources.saveIndividualTargets(std::move(shares));
        } else if (saved.target.id && wasStored) {
            // A stored target moved to a store without staff keeps no share of the old store's members.
            co_await sources.removeIndividualTargets(*saved.target.id);
        }
    } catch (const std::exception &) {
        // Only failures of the shares are caught here; when storing the target itself fails, the
        // exception reaches the caller and there is no id to keep.
        saved.sharesFailure = std::current_exception();
    }
    co_return saved;
}

} // namespace

TargetFormSources TargetFormSources::over(std::shared_ptr<TargetsRepository> targets,
                                          std::shared_ptr<StaffRepository> staffRepository,
                                          std::shared_ptr<StaffCubit> staff)
{
    // The functions hold shared ownership of the repositories and the staff holder, so copying the
    // sources into a running save keeps the targets repository alive after the cubit is gone.
    return {
        .loadStoreStaff =
            [staff, staffRepository](QString companyId, QString storeId) {
                return activeStoreStaff(staff, staffRepository, std::move(companyId), std::move(storeId));
            },
        .saveStoreTarget = [targets](TargetModel target) { return targets->saveStoreTarget(std::move(target)); },
        .saveIndividualTargets =
            [targets](std::vector<IndividualTargetModel> shares) {
                return targets->saveIndividualTargets(std::move(shares));
            },
        .removeIndividualTargets =
            [targets](QString targetId) { return targets->removeIndividualTargets(std::move(targetId)); },
    };
}

// The base is initialised before the members, so the clock can still be asked for the time before
// it is moved away.
TargetFormCubit::TargetFormCubit(TargetFormSources sources, std::shared_ptr<Clock> clock, QObject *parent)
    : Cubit(TargetFormState{.target = TargetModel::empty(clock->now())}, parent),
      m_sources(std::move(sources)),
      m_clock(std::move(clock))
{
}

// The staff list decides who gets a share and in which order. With active members A and C, an
// inactive B, and stored shares for A and D, the result is A's stored share and a blank one for C;
// those of B and D are left out.
std::vector<IndividualTargetModel> TargetFormCubit::sharesFor(const std::vector<StaffMemberModel> &staff,
                                                              const TargetModel &target, const QString &companyId)
{
    std::vector<IndividualTargetModel> shares;
    for (const StaffMemberModel &member : staff) {
        if (!member.id || !member.isActive)
            continue;
        const auto stored =
            std::find_if(target.individualTargets.begin(), target.individualTargets.end(),
                         [&member](const IndividualTargetModel &share) { return share.staffId == *member.id; });
        IndividualTargetModel share =
            stored != target.individualTargets.end() ? *stored : blankShare(member, target, companyId);
        // Set on stored shares too, so they carry the company and the member as just loaded, while
        // their quotas stay.
        share.companyId = companyId;
        share.staff = member;
        shares.push_back(std::move(share));
    }
    return shares;
}

QCoro::Task<> TargetFormCubit::init(QString companyId, QString storeId, std::optional<TargetModel> target)
{
    emitState(state().next(TargetFormStatus::loading));
    const bool isEditing = target.has_value();
    TargetModel edited = target.value_or(TargetModel::empty(m_clock->now()));
    if (!isEditing) {
        edited.companyId = companyId;
        edited.storeId = storeId;
    }
    try {
        // An edited target's own store wins over the store passed in, which serves only when the
        // target names none.
        const QString staffStore = edited.storeId && !edited.storeId->isEmpty() ? *edited.storeId : storeId;
        std::vector<StaffMemberModel> staff = co_await m_sources.loadStoreStaff(companyId, staffStore);
        TargetFormState next = state().next(TargetFormStatus::ready);
        // The shares are built while the target and the staff are still whole; both are moved into
        // the state right after.
        next.individualTargets = sharesFor(staff, edited, companyId);
        next.target = std::move(edited);
        next.storeStaff = std::move(staff);
        next.isEditing = isEditing;
        emitState(std::move(next));
    } catch (const std::exception &error) {
        qWarning().noquote() << u"Errore init TargetFormCubit: "_s + errorText(error);
        emitState(state().next(TargetFormStatus::failure, u"Errore nel caricamento della form: "_s + errorText(error)));
    }
}

QCoro::Task<> TargetFormCubit::setStore(QString storeId)
{
    // Choosing the same store again must not reach the code below, which would replace every share
    // with a blank one.
    if (state().target.storeId == storeId)
        co_return;
    emitState(state().next(TargetFormStatus::loading));
    const QString companyId = state().target.companyId;
    try {
        std::vector<StaffMemberModel> staff = co_await m_sources.loadStoreStaff(companyId, storeId);
        TargetFormState next = state().next(TargetFormStatus::ready);
        // The store changes only once its staff has arrived, so after a failed load the previous
        // store and its shares are still held together.
        next.target.storeId = storeId;
        next.individualTargets.clear();
        for (const StaffMemberModel &member : staff) {
            if (member.id && member.isActive)
                next.individualTargets.push_back(blankShare(member, next.target, companyId));
        }
        next.storeStaff = std::move(staff);
        emitState(std::move(next));
    } catch (const std::exception &) {
        emitState(state().next(TargetFormStatus::ready, u"Errore nel caricamento dello staff del negozio"_s));
    }
}

void TargetFormCubit::setDateRange(const QDateTime &start, const QDateTime &end)
{
    TargetFormState next = state().next();
    next.target.startDay = start;
    next.target.endDay = end;
    emitState(std::move(next));
}

void TargetFormCubit::setDescription(const QString &text)
{
    TargetFormState next = state().next();
    next.target.description = text;
    emitState(std::move(next));
}

// Changes the store's quotas alone; the members' shares keep theirs until they are edited or
// distributed again.
void TargetFormCubit::updateStoreMetrics(const TargetMetrics &metrics)
{
    TargetFormState next = state().next();
    next.target.metrics = metrics;
    emitState(std::move(next));
}

void TargetFormCubit::updateIndividualMetrics(const QString &staffId, const TargetMetrics &metrics)
{
    TargetFormState next = state().next();
    // An id without a share changes no quotas.
    for (IndividualTargetModel &share : next.individualTargets) {
        if (share.staffId == staffId)
            share.metrics = metrics;
    }
    emitState(std::move(next));
}

// With a store quota of 101 and weights 3 and 1, the parts are 0.75 and 0.25, giving 75 and 25;
// the remaining 1 is assigned to nobody.
void TargetFormCubit::distributeMetrics(const QHash<QString, double> &weights)
{
    double sum = 0;
    for (const double weight : weights) {
        if (weight > 0)
            sum += weight;
    }
    // No weights, or none above zero, leaves the present quotas untouched and avoids dividing by
    // zero.
    if (!(sum > 0))
        return;
    TargetFormState next = state().next();
    const TargetMetrics &store = next.target.metrics;
    for (IndividualTargetModel &share : next.individualTargets) {
        // A member missing from the weights counts as zero and ends with default metrics, losing
        // earlier quotas. A positive weight whose id has no share still counts in the sum, so its
        // part is not handed to the others.
        const double weight = weights.value(share.staffId, 0.0);
        TargetMetrics split;
        if (weight > 0) {
            const double part = weight / sum;
            for (const CategoryQuotaFields &fields : kCategoryQuotaFields) {
                split.*fields.s1 = qint64(std::floor(double(store.*fields.s1) * part));
                split.*fields.s2 = qint64(std::floor(double(store.*fields.s2) * part));
            }
        }
        share.metrics = split;
    }
    emitState(std::move(next));
}

QCoro::Task<bool> TargetFormCubit::save()
{
    // The status serves as the lock: it is set to saving before the first wait, so a second call
    // made during the save stops here.
    if (state().status == TargetFormStatus::saving)
        co_return false;
    if (!state().target.storeId || state().target.storeId->isEmpty()) {
        emitState(state().next({}, u"Seleziona un negozio per questo target"_s));
        co_return false;
    }
    emitState(state().next(TargetFormStatus::saving));
    try {
        const TargetSaved saved =
            co_await unitOfWork(storeTargetAndShares, m_sources, state().target, state().individualTargets);
        // Held with its id also when the shares failed: a retry updates this row instead of storing the
        // target a second time. Edits made meanwhile stay.
        TargetFormState withId = state().next();
        withId.target.id = saved.target.id;
        withId.target.createdAt = saved.target.createdAt;
        // Emitted before the shares' failure is raised again, since the handler below builds its
        // state from the one held then.
        emitState(std::move(withId));
        if (saved.sharesFailure)
            std::rethrow_exception(saved.sharesFailure);
        TargetFormState done = state().next(TargetFormStatus::success);
        done.target = saved.target;
        emitState(std::move(done));
        co_return true;
    } catch (const std::exception &error) {
        qWarning().noquote() << u"Errore salvataggio target: "_s + errorText(error);
        // Leaving the saving status lets the user try again; if the target was stored, that
        // attempt starts with its id.
        emitState(state().next(TargetFormStatus::failure, u"Errore durante il salvataggio: "_s + errorText(error)));
    }
    co_return false;
}

} // namespace korvan
