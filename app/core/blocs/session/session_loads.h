#pragma once

#include "features/company/models/company_model.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/master_data/store/models/store_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace korvan {

// The reads the session load makes, each given by the feature that owns its table: the company, staff and
// store modules register theirs, so core knows these three records and none of their repositories.

struct SessionCompanyLoads
{
    std::function<QCoro::Task<std::optional<CompanyModel>>(QString companyId)> byId;
    // The company a user founded, for an owner who is not on its staff yet.
    std::function<QCoro::Task<std::optional<CompanyModel>>(QString ownerId)> byOwner;
};

struct SessionStaffLoads
{
    std::function<QCoro::Task<std::optional<StaffMemberModel>>(QString userId)> byUser;
    // Marks an invited member as joined on their first sign-in.
    std::function<QCoro::Task<>(QString staffMemberId)> markJoined;
};

struct SessionStoreLoads
{
    // The company's active stores by name.
    std::function<QCoro::Task<std::vector<StoreModel>>(QString companyId)> byCompany;
};

struct SessionLoads
{
    SessionCompanyLoads company;
    SessionStaffLoads staff;
    SessionStoreLoads stores;

    // The ones the modules registered.
    [[nodiscard]] static SessionLoads registered();
};

} // namespace korvan
