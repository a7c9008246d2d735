#pragma once

#include "core/blocs/cubit.h"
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

enum class CustomerOrderListStatus { initial, loading, success, failure };

struct CustomerOrderListState
{
    CustomerOrderListStatus status = CustomerOrderListStatus::initial;
    std::vector<CustomerOrderModel> orders;
    QStringList availableTags;
    CustomerOrderFilters filters;
    std::optional<QString> errorMessage;

    // Any filter beyond the quick one is set.
    [[nodiscard]] bool hasAdvancedFilters() const;

    bool operator==(const CustomerOrderListState &other) const;
};

// The order list of one visit: the filters, the orders they select, and a quiet reload whenever any
// screen changes an order.
class CustomerOrderListCubit final : public Cubit<CustomerOrderListState>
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
    void applyFilters(CustomerOrderFilters filters);

    std::shared_ptr<CustomerOrdersRepository> m_orders;
    CompanyIdSource m_companyId;
    Debouncer m_search;
    QMetaObject::Connection m_changes;
    // Only the newest load may set the list: an older answer arriving late is dropped.
    quint64 m_generation = 0;
};

} // namespace korvan
