#pragma once

#include "core/data/table_repository.h"
#include "features/master_data/staff/models/staff_member_model.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace supabase { class Client; }

namespace korvan {

// The backend access of the staff register: the staff rows the session load and onboarding need,
// their store links, and password-reset links.
class StaffRepository final
{
public:
    // The session's current store at the moment a staff member is created.
    using CurrentStoreId = std::function<std::optional<QString>()>;

    explicit StaffRepository(std::shared_ptr<supabase::Client> client, CurrentStoreId currentStoreId = {});

    [[nodiscard]] QCoro::Task<std::optional<StaffMemberModel>> getStaffMemberByUserId(QString userId);
    // The backend's own error passes through: the session load reports it.
    [[nodiscard]] QCoro::Task<> updateStaffMember(QString staffMemberId, QJsonObject values);
    // Inserts the member and links it to the current store; without a current store it fails.
    [[nodiscard]] QCoro::Task<StaffMemberModel> createStaffMember(StaffMemberModel staffMember);
    // The backend's own error passes through: onboarding reports it.
    [[nodiscard]] QCoro::Task<> assignStaffToStore(QString staffMemberId, QString storeId);

    // Sends the trimmed address to the backend function reset_password; fails unless it answers 200,
    // with a text that begins "Errore nell'invio del link: ".
    [[nodiscard]] QCoro::Task<> resetPassword(QString email);

private:
    std::shared_ptr<supabase::Client> m_client;
    TableRepository<StaffMemberModel> m_staff;
    CurrentStoreId m_currentStoreId;
};

} // namespace korvan
