#include "features/customer_orders/customer_orders_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "features/customer_orders/blocs/customer_order_list_cubit.h"
#include "features/customer_orders/data/customer_order_label_pdf_service.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/notices/order_notice_sender.h"
#include "features/customer_orders/ui/order_label_printer.h"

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
                // Each label is laid out on the stock the session's company has at that moment.
                registry.registerLazySingleton<CustomerOrderLabelPdfService>([] {
                    return std::make_shared<CustomerOrderLabelPdfService>([] {
                        const std::optional<CompanyModel> &company = sl().get<SessionCubit>()->state().company;
                        return OrderLabelStock::of(company ? &*company : nullptr);
                    });
                });
                registry.registerLazySingleton<OrderLabelPrinter>(
                    [] { return OrderLabelPrinter::forThisRun(sl().get<CustomerOrderLabelPdfService>()); });
                // A new holder for each visit of the list, so that every visit starts from the default filters.
                registry.registerFactory<CustomerOrderListCubit>([] {
                    return std::make_shared<CustomerOrderListCubit>(sl().get<CustomerOrdersRepository>(),
                                                                    sessionCompanyId);
                });
            },
    };
}

} // namespace korvan
