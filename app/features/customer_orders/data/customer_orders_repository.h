#pragma once

#include "core/data/table_repository.h"
#include "core/time/clock.h"
#include "features/customer_orders/models/customer_order_model.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

// The order list's filters; the company is the session's at the moment of the call.
struct CustomerOrderFilters
{
    CustomerOrderQuickFilter quickFilter = CustomerOrderQuickFilter::active;
    std::optional<QString> storeId;
    // Whole local days, first and last included; the times of day are ignored.
    std::optional<std::pair<QDate, QDate>> dateRange;
    std::optional<QString> searchTerm;
    // An order matches when it holds any of them.
    QStringList tags;

    // Any filter beyond the quick one is set.
    [[nodiscard]] bool hasAdvancedFilters() const
    {
        return (storeId && !storeId->isEmpty()) || !searchTerm.value_or(QString()).trimmed().isEmpty() || dateRange ||
               !tags.isEmpty();
    }

    bool operator==(const CustomerOrderFilters &) const = default;
};

// The only access to customer_orders. Every write it makes itself is announced on onOrdersChanged once
// the backend has accepted it, so the lists reload; a refused write announces nothing.
class CustomerOrdersRepository final : public QObject
{
    Q_OBJECT
public:
    // An order read without an order date or a creation time is dated with the clock's now.
    CustomerOrdersRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId,
                             std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);

    // Newest order date first, every matching order.
    [[nodiscard]] QCoro::Task<std::vector<CustomerOrderModel>> fetchOrders(CustomerOrderFilters filters) const;
    // None when the order cannot be read, for whatever reason: the form then says it was not found.
    [[nodiscard]] QCoro::Task<std::optional<CustomerOrderModel>> getOrderById(QString id) const;
    [[nodiscard]] QCoro::Task<CustomerOrderModel> insertOrder(CustomerOrderModel order);
    // Writes every column of the record over the stored row and answers the row as stored.
    [[nodiscard]] QCoro::Task<CustomerOrderModel> updateOrder(CustomerOrderModel order);
    // Writes the status alone: a list's copy of the order may be older than the stored row.
    [[nodiscard]] QCoro::Task<> updateOrderStatus(QString id, CustomerOrderStatus status);
    [[nodiscard]] QCoro::Task<> deleteOrder(QString id);
    // Tags in use, each once, by their lower-case form; empty when they cannot be read.
    [[nodiscard]] QCoro::Task<QStringList> fetchDistinctTags() const;

    // Every read of an order carries its customer, store, creator and files.
    static const QString kOrderSelect;

Q_SIGNALS:
    void onOrdersChanged();

private:
    void announceChange();

    std::shared_ptr<supabase::Client> m_client;
    TableRepository<CustomerOrderModel> m_orders;
};

} // namespace korvan
