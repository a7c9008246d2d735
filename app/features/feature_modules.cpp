// The one list of the program's features; a feature joins the program by adding its module here.
#include "core/modules/feature_module.h"

#include "features/attachments/attachments_module.h"
#include "features/auth/auth_module.h"
#include "features/company/company_module.h"
#include "features/customer_orders/customer_orders_module.h"
#include "features/customers/customers_module.h"
#include "features/home/home_module.h"
#include "features/master_data/master_data_module.h"
#include "features/master_data/products/products_module.h"
#include "features/master_data/providers/providers_module.h"
#include "features/master_data/staff/staff_module.h"
#include "features/master_data/store/store_module.h"
#include "features/notes/notes_module.h"
#include "features/onboarding/onboarding_module.h"
#include "features/operations/operations_module.h"
#include "features/public_pages/public_pages_module.h"
#include "features/settings/settings_module.h"
#include "features/targets/targets_module.h"
#include "features/tasks/tasks_module.h"
#include "features/tickets/tickets_module.h"
#include "features/tracking/tracking_module.h"

namespace korvan {

// Returns the same list at every call. The reference stays valid until the program's static
// objects are destroyed, so callers may keep it without copying.
const std::vector<FeatureModule> &featureModules()
{
    // Built on the first call and not at program start, so no module function runs before someone
    // asks for the list; the language makes this initialisation happen once even with several
    // threads. The vector keeps the order written here, so moving an entry changes the order in
    // which callers walk the modules. A new module needs both its include above and an entry here.
    static const std::vector<FeatureModule> modules{
        authModule(),           companyModule(),    onboardingModule(), homeModule(),    masterDataModule(),
        productsModule(),       providersModule(),  storeModule(),      staffModule(),   attachmentsModule(),
        publicPagesModule(),    settingsModule(),   notesModule(),      tasksModule(),   customersModule(),
        customerOrdersModule(), operationsModule(), targetsModule(),    ticketsModule(), trackingModule()};
    return modules;
}

} // namespace korvan
