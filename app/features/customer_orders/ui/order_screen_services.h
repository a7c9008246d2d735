#pragma once

#include "features/customer_orders/models/customer_order_model.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/master_data/store/models/store_model.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace korvan {

class UrlLauncher;

// What the order screens reach outside themselves; the module gives the registry's own, tests stand-ins.
struct OrderScreenServices
{
    // Sends the order's label to the printer (typed values not saved yet included); nothing for an order
    // without id.
    std::function<void(QWidget *, const CustomerOrderModel &)> printLabel;
    std::shared_ptr<UrlLauncher> links;
    // The company's stores as last loaded, and a fresh load of them.
    std::function<std::vector<StoreModel>()> stores;
    std::function<void()> loadStores;
};

// What the list hands the order form's route for an order it shows: the order as listed. A new order is
// given its creator as a `NewRecordExtra`.
struct CustomerOrderRouteExtra
{
    CustomerOrderModel order;
};

} // namespace korvan

namespace korvan {

// The registry's printer, URL handler and store holder.
[[nodiscard]] OrderScreenServices orderScreenServicesFromRegistry();

} // namespace korvan
