#include "features/customer_orders/customer_orders_module.h"

#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "features/customer_orders/blocs/customer_order_list_cubit.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/notices/order_notice_sender.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

FeatureModule customerOrdersModule()
{
    return {
        .name = u"customer-orders"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<CustomerOrdersRepository>([] {
                    return std::make_shared<CustomerOrdersRepository>(sl().get<supabase::Client>(), sessionCompanyId);
                });
                registry.registerLazySingleton<OrderNoticeSender>([] {
                    return std::make_shared<OrderNoticeSender>(sl().get<EmailService>(), sl().get<WhatsAppService>());
                });
                // A new holder for each visit of the list, so that every visit starts from the default filters.
                registry.registerFactory<CustomerOrderListCubit>([] {
                    return std::make_shared<CustomerOrderListCubit>(sl().get<CustomerOrdersRepository>(),
                                                                    sessionCompanyId);
                });
            },
    };
}

} // namespace korvan
