/*
 * Gathers the company, store and staff repositories, either the registered ones or new ones over
 * one client, and derives the session's loads from them.
 */
#include "features/onboarding/data/session_repositories.h"

#include "core/di/service_locator.h"

namespace korvan {

SessionRepositories SessionRepositories::registered()
{
    // The values fill the struct by position, so they must keep its order: companies, stores,
    // staff.
    return {sl().get<CompanyRepository>(), sl().get<StoreRepository>(), sl().get<StaffRepository>()};
}

SessionRepositories SessionRepositories::over(const std::shared_ptr<supabase::Client> &client,
                                              StaffRepository::CurrentStoreId currentStoreId)
{
    return {std::make_shared<CompanyRepository>(client), std::make_shared<StoreRepository>(client),
            std::make_shared<StaffRepository>(client, std::move(currentStoreId))};
}

SessionLoads SessionRepositories::loads() const
{
    // Here staff comes before stores, unlike in the struct.
    return {sessionLoadsOf(companies), sessionLoadsOf(staff), sessionLoadsOf(stores)};
}

} // namespace korvan
