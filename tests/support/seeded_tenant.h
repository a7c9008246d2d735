#pragma once

#include "stack_facts.h"
#include "superuser_session.h"
#include "test_accounts.h"

#include <supabase/client.h>

#include <functional>
#include <memory>

namespace korvan::testing {

// A tenant with many rows, for the measuring programs: signed up like any other, then filled at once
// behind the gateway, so that thousands of rows cost one statement each instead of one request each.
struct SeededTenant
{
    TestTenant tenant;
    std::shared_ptr<supabase::Client> client; // signed in as the tenant's admin
};

using TenantRows = std::function<void(SuperuserSession &database, const TestTenant &tenant)>;

[[nodiscard]] SeededTenant seedTenant(const StackFacts &stack, const QString &emailPrefix, const TenantRows &fill);

} // namespace korvan::testing
