#pragma once

#include "core/blocs/session/session_loads.h"
#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "features/master_data/staff/models/staff_member_model.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

// The backend access of the staff register: the company's staff with their store links, the
// invitation and password-reset functions, and the staff rows the session load and onboarding need.
class StaffRepository final : public CoroutineOwner
{
public:
    // The session's current store at the moment a staff member is created.
    using CurrentStoreId = std::function<std::optional<QString>()>;

    explicit StaffRepository(std::shared_ptr<supabase::Client> client, CurrentStoreId currentStoreId = {});

    // The company's staff by name, each with its stores. With a store, only the members linked to it
    // or to no store at all.
    [[nodiscard]] QCoro::Task<std::vector<StaffMemberModel>> getStaffMembers(QString companyId,
                                                                             std::optional<QString> storeId);
    // The members linked to the store, in the order of their links; they carry no store list.
    [[nodiscard]] QCoro::Task<std::vector<StaffMemberModel>> getStaffMembersInStore(QString storeId);
    [[nodiscard]] QCoro::Task<std::vector<StoreModel>> getStaffMemberStore(QString staffMemberId);
    [[nodiscard]] QCoro::Task<> clearStoreAssignments(QString staffMemberId);
    // Upserts the member's own columns and hands back the stored row.
    [[nodiscard]] QCoro::Task<StaffMemberModel> saveStaffMember(StaffMemberModel member);
    // The member and exactly these store links, written in one transaction: a refused link keeps the
    // member and its old links as they were. A stored member keeps its company and account.
    [[nodiscard]] QCoro::Task<StaffMemberModel> saveStaffWithStores(StaffMemberModel member, QStringList storeIds);
    // Links the member to the store; an existing link is kept, not doubled.
    [[nodiscard]] QCoro::Task<> assignStaffToStore(QString staffMemberId, QString storeId);
    // Invites by e-mail through the backend, which stores the member under the invitee's own account
    // together with these store links; hands back the stored member's id.
    [[nodiscard]] QCoro::Task<QString> inviteStaffMember(StaffMemberModel member, QStringList storeIds = {});
    // Sends the trimmed address to the backend function reset_password; fails unless it answers 200,
    // with a text that begins "Errore nell'invio del link: ".
    [[nodiscard]] QCoro::Task<> resetPassword(QString email);

    [[nodiscard]] QCoro::Task<std::optional<StaffMemberModel>> getStaffMemberByUserId(QString userId);
    // The backend's own error passes through: the session load reports it.
    [[nodiscard]] QCoro::Task<> updateStaffMember(QString staffMemberId, QJsonObject values);
    // Inserts the member and links it to the current store; without a current store it fails.
    [[nodiscard]] QCoro::Task<StaffMemberModel> createStaffMember(StaffMemberModel staffMember);

    // The register reads each member with its store links and their stores.
    static const QString kRegisterSelect;

private:
    std::shared_ptr<supabase::Client> m_client;
    // The session's own rows, and the register's with each member's stores.
    TableRepository<StaffMemberModel> m_staff;
    TableRepository<StaffMemberModel> m_register;
    CurrentStoreId m_currentStoreId;
};

// The session load's reads of the staff table, registered by the staff module.
[[nodiscard]] SessionStaffLoads sessionLoadsOf(std::shared_ptr<StaffRepository> staff);

} // namespace korvan
