/*
 * Binds the order screens' service slots to the registry. The printer, the public address and the
 * store holder are looked up inside the lambdas at each call, whereas the URL launcher is fetched
 * at once, so the registry must already know it when this runs.
 */
#include "features/customer_orders/ui/order_screen_services.h"

#include "core/blocs/launch.h"
#include "core/config/public_address.h"
#include "core/di/service_locator.h"
#include "core/utils/url_launcher.h"
#include "features/customer_orders/ui/order_label_printer.h"
#include "features/master_data/store/blocs/store_cubit.h"

namespace korvan {

OrderScreenServices orderScreenServicesFromRegistry()
{
    return {
        .printLabel =
            [](QWidget *parent, const CustomerOrderModel &order) {
                (void)sl().get<OrderLabelPrinter>()->print(parent,
                                                           OrderLabelContent::of(order, *sl().get<PublicAddress>()));
            },
        .links = sl().get<UrlLauncher>(),
        .stores = [] { return sl().get<StoreCubit>()->state().stores; },
        .loadStores = [] { launch(sl().get<StoreCubit>()->loadStores()); },
    };
}

} // namespace korvan
