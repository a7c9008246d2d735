#include "features/customer_orders/blocs/customer_order_list_cubit.h"

#include "core/data/app_exception.h"

namespace korvan {

bool CustomerOrderListState::hasAdvancedFilters() const
{
    return (filters.storeId && !filters.storeId->isEmpty()) ||
           !filters.searchTerm.value_or(QString()).trimmed().isEmpty() || filters.dateRange || !filters.tags.isEmpty();
}

bool CustomerOrderListState::operator==(const CustomerOrderListState &other) const
{
    return status == other.status && orders == other.orders && availableTags == other.availableTags &&
           filters.quickFilter == other.filters.quickFilter && filters.storeId == other.filters.storeId &&
           filters.dateRange == other.filters.dateRange && filters.searchTerm == other.filters.searchTerm &&
           filters.tags == other.filters.tags && errorMessage == other.errorMessage;
}

CustomerOrderListCubit::CustomerOrderListCubit(std::shared_ptr<CustomerOrdersRepository> orders,
                                               CompanyIdSource companyId, std::shared_ptr<Clock> clock, QObject *parent)
    : Cubit(CustomerOrderListState{}, parent),
      m_orders(std::move(orders)),
      m_companyId(std::move(companyId)),
      m_search(kSearchDelay, clock)
{
    m_changes = connect(m_orders.get(), &CustomerOrdersRepository::onOrdersChanged, this, [this] {
        (void)loadOrders(true);
        (void)loadTags();
    });
}

CustomerOrderListCubit::~CustomerOrderListCubit()
{
    close();
}

void CustomerOrderListCubit::close()
{
    disconnect(m_changes);
    m_search.dispose();
    Cubit::close();
}

QCoro::Task<> CustomerOrderListCubit::init()
{
    QCoro::Task<> orders = loadOrders();
    QCoro::Task<> tags = loadTags();
    co_await orders;
    co_await tags;
}

QCoro::Task<> CustomerOrderListCubit::loadOrders(bool silent)
{
    const std::optional<QString> company = m_companyId();
    if (!company || company->isEmpty())
        co_return;
    const HolderGuard alive = guard();
    const quint64 generation = ++m_generation;
    if (!silent) {
        CustomerOrderListState loading = state();
        loading.status = CustomerOrderListStatus::loading;
        loading.errorMessage.reset();
        emitState(loading);
    }
    CustomerOrderListState next;
    try {
        std::vector<CustomerOrderModel> orders = co_await m_orders->fetchOrders(state().filters);
        if (!alive || generation != m_generation)
            co_return;
        next = state();
        next.status = CustomerOrderListStatus::success;
        next.orders = std::move(orders);
        next.errorMessage.reset();
    } catch (const std::exception &error) {
        if (!alive || generation != m_generation)
            co_return;
        next = state();
        next.status = CustomerOrderListStatus::failure;
        next.errorMessage = errorText(error);
    }
    emitState(std::move(next));
}

QCoro::Task<> CustomerOrderListCubit::loadTags()
{
    const std::optional<QString> company = m_companyId();
    if (!company || company->isEmpty())
        co_return;
    const HolderGuard alive = guard();
    const QStringList tags = co_await m_orders->fetchDistinctTags();
    if (!alive)
        co_return;
    CustomerOrderListState next = state();
    next.availableTags = tags;
    emitState(next);
}

void CustomerOrderListCubit::applyFilters(CustomerOrderFilters filters)
{
    CustomerOrderListState next = state();
    next.filters = std::move(filters);
    next.errorMessage.reset();
    emitState(next);
    (void)loadOrders();
}

void CustomerOrderListCubit::setQuickFilter(CustomerOrderQuickFilter filter)
{
    if (filter == state().filters.quickFilter)
        return;
    CustomerOrderFilters filters = state().filters;
    filters.quickFilter = filter;
    applyFilters(filters);
}

void CustomerOrderListCubit::setStoreFilter(std::optional<QString> storeId)
{
    CustomerOrderFilters filters = state().filters;
    filters.storeId = storeId && !storeId->isEmpty() ? storeId : std::nullopt;
    applyFilters(filters);
}

void CustomerOrderListCubit::setDateRange(std::optional<std::pair<QDate, QDate>> range)
{
    CustomerOrderFilters filters = state().filters;
    filters.dateRange = range;
    applyFilters(filters);
}

void CustomerOrderListCubit::toggleTagFilter(const QString &tag)
{
    CustomerOrderFilters filters = state().filters;
    if (filters.tags.contains(tag))
        filters.tags.removeAll(tag);
    else
        filters.tags.append(tag);
    applyFilters(filters);
}

void CustomerOrderListCubit::setSearchTerm(const QString &text)
{
    CustomerOrderListState next = state();
    next.filters.searchTerm = text.trimmed().isEmpty() ? std::nullopt : std::optional(text);
    next.errorMessage.reset();
    emitState(next);
    m_search.run([this] { (void)loadOrders(); });
}

void CustomerOrderListCubit::resetFilters()
{
    applyFilters(CustomerOrderFilters{});
}

QCoro::Task<> CustomerOrderListCubit::quickUpdateStatus(CustomerOrderModel order, CustomerOrderStatus status)
{
    if (!order.id)
        co_return;
    const HolderGuard alive = guard();
    try {
        co_await m_orders->updateOrderStatus(*order.id, status);
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        CustomerOrderListState next = state();
        next.errorMessage = errorText(error);
        emitState(next);
    }
}

} // namespace korvan
