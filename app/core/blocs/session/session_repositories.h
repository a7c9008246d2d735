#pragma once

#include "features/company/data/company_repository.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/store/data/store_repository.h"

#include <memory>

namespace supabase {
class Client;
}

namespace korvan {

// The feature repositories the session load and onboarding work through. The session is the one
// part of core that includes feature records and repositories: every other core piece stays
// free of features, and features reach each other only through the session's state.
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
};

} // namespace korvan
