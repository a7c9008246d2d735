#include "features/master_data/staff/blocs/staff_cubit.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/data/app_exception.h"
#include "features/master_data/staff/data/staff_repository.h"

namespace korvan {

namespace {

std::optional<QString> companyOf(const SessionState &session)
{
    if (session.status != SessionStatus::authenticated || !session.company)
        return std::nullopt;
    return session.company->id;
}

std::optional<QString> storeOf(const SessionState &session)
{
    return session.currentStore ? session.currentStore->id : std::nullopt;
}

} // namespace

StaffCubit::StaffCubit(std::shared_ptr<StaffRepository> repository, std::shared_ptr<SessionCubit> session,
                       QObject *parent)
    : Cubit<StaffState>(StaffState{}, parent), m_repository(std::move(repository)), m_session(std::move(session))
{
    m_sessionCompany = companyOf(m_session->state());
    m_sessionStore = storeOf(m_session->state());
    connect(m_session.get(), &StateHolder::changed, this, [this] { followSession(); });
    loadSessionStaff();
}

// What every sign-in starts from, the first of the run as any later one: the company's staff, and those of the
// session's store, which the pickers and "Chi sei?" offer.
void StaffCubit::loadSessionStaff()
{
    launch(loadAllStaff());
    if (m_sessionStore)
        launch(loadStaffForStore(*m_sessionStore));
}

QString StaffCubit::companyId() const
{
    const std::optional<CompanyModel> &company = m_session->state().company;
    if (!company || !company->id || company->id->isEmpty())
        throw AppException(QStringLiteral("Nessuna azienda nella sessione"));
    return *company->id;
}

// A new account (or none) makes the lists of the old one meaningless: they go at once, and a
// signed-in company's staff is read afresh.
void StaffCubit::followSession()
{
    const std::optional<QString> company = companyOf(m_session->state());
    const std::optional<QString> store = storeOf(m_session->state());
    if (company != m_sessionCompany) {
        m_sessionCompany = company;
        m_sessionStore = store;
        ++m_generation;
        ++m_sessionEpoch;
        emitState(StaffState{});
        if (company)
            loadSessionStaff();
        return;
    }
    if (store == m_sessionStore)
        return;
    m_sessionStore = store;
    StaffState next = state();
    const auto known = store ? next.staffByStore.find(*store) : next.staffByStore.end();
    next.storeStaff = known == next.staffByStore.end() ? std::vector<StaffMemberModel>() : known->second;
    emitState(std::move(next));
}

// The stores of each member come embedded in the same answer, so the whole register costs one request
// however many people the company has.
QCoro::Task<> StaffCubit::loadAllStaff()
{
    const quint64 mine = ++m_generation;
    emitState(state().next(StaffStatus::loading));
    try {
        const QString company = companyId();
        std::vector<StaffMemberModel> members = co_await m_repository->getStaffMembers(company, std::nullopt);
        if (mine != m_generation)
            co_return;
        StaffState loaded = state().next(StaffStatus::success);
        loaded.storesByStaff.clear();
        for (const StaffMemberModel &member : members)
            loaded.storesByStaff[member.id.value_or(QString())] = member.assignedStores;
        loaded.allStaff = std::move(members);
        emitState(std::move(loaded));
    } catch (const std::exception &error) {
        if (mine == m_generation)
            emitState(state().failed(errorText(error)));
    }
}

QCoro::Task<std::vector<StoreModel>> StaffCubit::loadStoresByStaff(QString staffMemberId)
{
    emitState(state().next());
    try {
        std::vector<StoreModel> stores = co_await m_repository->getStaffMemberStore(staffMemberId);
        co_return stores;
    } catch (const std::exception &error) {
        emitState(state().next(std::nullopt, errorText(error)));
    }
    co_return std::vector<StoreModel>();
}

QCoro::Task<> StaffCubit::loadStaffForStore(QString storeId)
{
    const quint64 epoch = m_sessionEpoch;
    emitState(state().next());
    try {
        std::vector<StaffMemberModel> members = co_await m_repository->getStaffMembersInStore(storeId);
        if (epoch != m_sessionEpoch)
            co_return;
        StaffState loaded = state().next();
        loaded.staffByStore[storeId] = members;
        if (storeId == m_sessionStore)
            loaded.storeStaff = std::move(members);
        emitState(std::move(loaded));
    } catch (const std::exception &error) {
        if (epoch == m_sessionEpoch)
            emitState(state().failed(errorText(error)));
    }
}

// Writes the member into the session's company now, then reads the whole company again. A refused write
// is the state's error and answers false.
QCoro::Task<bool> StaffCubit::writeThenReload(StaffMemberModel member, Write write)
{
    emitState(state().next(StaffStatus::loading));
    try {
        member.companyId = companyId();
        co_await write(member);
    } catch (const std::exception &error) {
        emitState(state().failed(errorText(error)));
        co_return false;
    }
    co_await loadAllStaff();
    co_return true;
}

// The links are replaced in the same transaction as the member, so a refused link loses none of the old.
QCoro::Task<bool> StaffCubit::saveStaffWithStores(StaffMemberModel member, QStringList storeIds)
{
    const std::shared_ptr<StaffRepository> repository = m_repository;
    return writeThenReload(std::move(member), [repository, storeIds](StaffMemberModel stored) {
        return ended(repository->saveStaffWithStores(std::move(stored), storeIds));
    });
}

// The backend links the invitee to the stores with the invitation itself: a refused store leaves no
// member, no mail and no link.
QCoro::Task<bool> StaffCubit::inviteStaffMember(StaffMemberModel member, QStringList storeIds)
{
    const std::shared_ptr<StaffRepository> repository = m_repository;
    return writeThenReload(std::move(member), [repository, storeIds](StaffMemberModel invited) {
        return ended(repository->inviteStaffMember(std::move(invited), storeIds));
    });
}

QCoro::Task<bool> StaffCubit::saveStaffMember(StaffMemberModel member)
{
    const std::shared_ptr<StaffRepository> repository = m_repository;
    return writeThenReload(std::move(member), [repository](StaffMemberModel stored) {
        return ended(repository->saveStaffMember(std::move(stored)));
    });
}

QCoro::Task<> StaffCubit::resetPassword(QString email)
{
    try {
        co_await m_repository->resetPassword(email);
        emitState(state().next(StaffStatus::emailSent));
    } catch (const std::exception &error) {
        emitState(state().failed(errorText(error)));
    }
}

} // namespace korvan
