#pragma once

#include "core/blocs/cubit.h"
#include "features/master_data/staff/blocs/staff_state.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace korvan {

class SessionCubit;
class StaffRepository;

// The application-wide holder of the company's staff. The company is read from the session at every
// call, and the lists follow the session: a sign-in reloads them, its store's staff with them, a sign-out
// empties them, so a second account in the same run never sees the first one's staff; another current
// store puts its staff in the pickers' list as far as they were read, never the store's before.
class StaffCubit final : public Cubit<StaffState>
{
    Q_OBJECT
public:
    // Loads the company's staff and the session store's at once; each member's stores come with the company's
    // at no extra cost.
    StaffCubit(std::shared_ptr<StaffRepository> repository, std::shared_ptr<SessionCubit> session,
               QObject *parent = nullptr);

    QCoro::Task<> loadAllStaff();
    QCoro::Task<std::vector<StoreModel>> loadStoresByStaff(QString staffMemberId);
    // Reads the store's staff; they are also the pickers' when the store is the session's at the answer.
    QCoro::Task<> loadStaffForStore(QString storeId);
    // Each answers true when the member was stored; the failure is the state's error.
    QCoro::Task<bool> saveStaffWithStores(StaffMemberModel member, QStringList storeIds);
    QCoro::Task<bool> inviteStaffMember(StaffMemberModel member, QStringList storeIds);
    QCoro::Task<bool> saveStaffMember(StaffMemberModel member);
    QCoro::Task<> resetPassword(QString email);

    [[nodiscard]] StaffRepository &repository() const { return *m_repository; }

private:
    using Write = std::function<QCoro::Task<>(StaffMemberModel)>;

    QCoro::Task<bool> writeThenReload(StaffMemberModel member, Write write);
    void followSession();
    void loadSessionStaff();
    // The session's company now; none fails the call.
    [[nodiscard]] QString companyId() const;

    std::shared_ptr<StaffRepository> m_repository;
    std::shared_ptr<SessionCubit> m_session;
    // Each whole-company load takes a number: an answer that arrives after a newer load started, or
    // after the session changed hands, is dropped.
    quint64 m_generation = 0;
    // The session's changes of hands, which void every answer.
    quint64 m_sessionEpoch = 0;
    std::optional<QString> m_sessionCompany;
    std::optional<QString> m_sessionStore;
};

} // namespace korvan
