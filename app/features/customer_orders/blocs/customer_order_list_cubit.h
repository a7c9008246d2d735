#pragma once

#include "core/blocs/list_cubit.h"
#include "core/utils/debouncer.h"
#include "features/customer_orders/data/customer_orders_repository.h"

#include <QDate>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvan {

// What the order list shows beside the orders: the company's tags to filter by.
struct CustomerOrderListExtras
{
    QStringList availableTags;

    bool operator==(const CustomerOrderListExtras &) const = default;
};

// The orders of the filters in `context`, read whole.
using CustomerOrderListState = ListState<CustomerOrderModel, CustomerOrderFilters, CustomerOrderListExtras>;

// The order list of one visit: the filters, the orders they select, and a quiet reload whenever any
// screen changes an order.
class CustomerOrderListCubit final : public ListCubit<CustomerOrderModel, CustomerOrderFilters, CustomerOrderListExtras>
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDelay{350};

    CustomerOrderListCubit(std::shared_ptr<CustomerOrdersRepository> orders, CompanyIdSource companyId,
                           std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);
    ~CustomerOrderListCubit() override;

    QCoro::Task<> init();
    QCoro::Task<> loadOrders(bool silent = false);
    QCoro::Task<> loadTags();

    void setQuickFilter(CustomerOrderQuickFilter filter);
    void setStoreFilter(std::optional<QString> storeId);
    void setDateRange(std::optional<std::pair<QDate, QDate>> range);
    void toggleTagFilter(const QString &tag);
    // The load follows once the typing has paused.
    void setSearchTerm(const QString &text);
    void resetFilters();
    // Writes the status alone, so a stale copy in the list cannot undo another screen's changes.
    QCoro::Task<> quickUpdateStatus(CustomerOrderModel order, CustomerOrderStatus status);

    void close() override;

private:
    [[nodiscard]] bool hasCompany() const;
    void applyFilters(CustomerOrderFilters filters);

    std::shared_ptr<CustomerOrdersRepository> m_orders;
    CompanyIdSource m_companyId;
    Debouncer m_search;
    QMetaObject::Connection m_changes;
};

} // namespace korvan
