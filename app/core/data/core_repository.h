#pragma once

#include "features/company/models/company_model.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/master_data/store/models/store_model.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace supabase { class Client; }

namespace korvan {

// The backend reads and writes of the session load and of onboarding. Failures are logged here and
// leave as AppException with the backend's text, except where the backend's own error passes through.
class CoreRepository final
{
public:
    // currentStoreId gives the session's current store at the moment a staff member is created.
    using CurrentStoreId = std::function<std::optional<QString>()>;

    CoreRepository(std::shared_ptr<supabase::Client> client, CurrentStoreId currentStoreId);

    [[nodiscard]] QCoro::Task<std::optional<StaffMemberModel>> getStaffMemberByUserId(QString userId);
    [[nodiscard]] QCoro::Task<std::optional<CompanyModel>> getCompanyById(QString companyId);
    [[nodiscard]] QCoro::Task<std::optional<CompanyModel>> getCompanyByOwnerId(QString userId);
    [[nodiscard]] QCoro::Task<std::vector<StoreModel>> getStoresByCompanyId(QString companyId);
    [[nodiscard]] QCoro::Task<> updateStaffMember(QString staffMemberId, QJsonObject values);
    [[nodiscard]] QCoro::Task<CompanyModel> createCompany(CompanyModel company);
    [[nodiscard]] QCoro::Task<StoreModel> createStore(StoreModel store);
    [[nodiscard]] QCoro::Task<StaffMemberModel> createStaffMember(StaffMemberModel staffMember);
    [[nodiscard]] QCoro::Task<> assignStaffToStore(QString staffMemberId, QString storeId);

private:
    [[nodiscard]] QCoro::Task<std::optional<QJsonObject>> oneRow(QString table, QString column, QString value);
    // At most one row read into a record; a failure is logged under the sentence and raised again.
    template<typename Record>
    [[nodiscard]] QCoro::Task<std::optional<Record>> oneRecord(QString table, QString column, QString value,
                                                               QString failureSentence);
    [[nodiscard]] QCoro::Task<QJsonObject> insertReturning(QString table, QJsonObject row);

    std::shared_ptr<supabase::Client> m_client;
    CurrentStoreId m_currentStoreId;
};

} // namespace korvan
