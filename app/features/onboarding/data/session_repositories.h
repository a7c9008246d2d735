#pragma once

#include "core/blocs/session/session_loads.h"
#include "features/company/data/company_repository.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/store/data/store_repository.h"

#include <memory>

namespace supabase {
class Client;
}

namespace korvan {

// The repositories onboarding writes an account's first company, store and staff member through; the
// session's loads read the same tables through them.
struct SessionRepositories
{
    std::shared_ptr<CompanyRepository> companies;
    std::shared_ptr<StoreRepository> stores;
    std::shared_ptr<StaffRepository> staff;

    // The registry's own.
    [[nodiscard]] static SessionRepositories registered();
    // Repositories of their own over the client, for a program or test that does not use the registry.
    [[nodiscard]] static SessionRepositories over(const std::shared_ptr<supabase::Client> &client,
                                                  StaffRepository::CurrentStoreId currentStoreId = {});

    // The session's loads through these repositories.
    [[nodiscard]] SessionLoads loads() const;
};

} // namespace korvan
