/*
 * Creates a tenant over HTTP, lets the caller's fill function add rows through a superuser
 * session, then signs a client in as that tenant's user.
 */
#include "seeded_tenant.h"

#include "signed_in_client.h"

namespace korvan::testing {

SeededTenant seedTenant(const StackFacts &stack, const QString &emailPrefix, const TenantRows &fill)
{
    SeededTenant seeded{.tenant = StackAdmin(stack).createTenant(emailPrefix), .client = {}};
    {
        // The session lives only in this block, so its connection is closed before the client
        // signs in.
        SuperuserSession database(stack);
        fill(database, seeded.tenant);
    }
    seeded.client = signedInClient(stack, seeded.tenant.user.email, seeded.tenant.user.password);
    return seeded;
}

} // namespace korvan::testing
