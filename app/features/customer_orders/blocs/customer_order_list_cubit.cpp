/*
 * Holds the order list's filters and the orders they select. A changed filter goes into the state
 * first and the load started after it reads it from there, at once for the choices and after a
 * pause for typed text. The repository's change signal starts a silent reload of the orders and a
 * new read of the tags, so a write made here comes back to the list by that way too.
 */
#include "features/customer_orders/blocs/customer_order_list_cubit.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"

namespace korvan {

// The base is built before the members, so its reader takes its own copy of the repository before
// m_orders is moved from the parameter.
CustomerOrderListCubit::CustomerOrderListCubit(std::shared_ptr<CustomerOrdersRepository> orders,
                                               CompanyIdSource companyId, std::shared_ptr<Clock> clock, QObject *parent)
    : ListCubit([repository = orders](
                    ListQuery<CustomerOrderFilters> query) { return answerOf(repository->fetchOrders(query.context)); },
                ListOptions{}, {}, parent),
      m_orders(std::move(orders)),
      m_companyId(std::move(companyId)),
      m_search(kSearchDelay, clock)
{
    m_changes = connect(m_orders.get(), &CustomerOrdersRepository::onOrdersChanged, this, [this] {
        launch(loadOrders(true));
        launch(loadTags());
    });
}

CustomerOrderListCubit::~CustomerOrderListCubit()
{
    close();
}

void CustomerOrderListCubit::close()
{
    // The signal and the waiting search go first, so that neither can start a load on a list that
    // is closing.
    disconnect(m_changes);
    m_search.dispose();
    ListCubit::close();
}

bool CustomerOrderListCubit::hasCompany() const
{
    const std::optional<QString> company = m_companyId();
    return company && !company->isEmpty();
}

QCoro::Task<> CustomerOrderListCubit::init()
{
    // QCoro tasks start when they are created, so both reads are under way before the first is
    // awaited.
    QCoro::Task<> orders = loadOrders();
    QCoro::Task<> tags = loadTags();
    co_await orders;
    co_await tags;
}

QCoro::Task<> CustomerOrderListCubit::loadOrders(bool silent)
{
    if (!hasCompany())
        co_return;
    // A named task: GCC destroys a temporary built inside a co_await expression twice.
    QCoro::Task<> reading = silent ? reload() : load();
    co_await reading;
}

QCoro::Task<> CustomerOrderListCubit::loadTags()
{
    if (!hasCompany())
        co_return;
    const QStringList tags = co_await m_orders->fetchDistinctTags();
    // The state is taken after the await: orders loaded meanwhile would be lost with a copy made
    // before it.
    CustomerOrderListState next = state();
    next.availableTags = tags;
    emitState(next);
}

// The filters are shown at once and read by the load that follows.
void CustomerOrderListCubit::applyFilters(CustomerOrderFilters filters)
{
    CustomerOrderListState next = state();
    next.context = std::move(filters);
    next.error.clear();
    emitState(next);
    launch(loadOrders());
}

void CustomerOrderListCubit::setQuickFilter(CustomerOrderQuickFilter filter)
{
    if (filter == state().context.quickFilter)
        return;
    CustomerOrderFilters filters = state().context;
    filters.quickFilter = filter;
    applyFilters(filters);
}

void CustomerOrderListCubit::setStoreFilter(std::optional<QString> storeId)
{
    CustomerOrderFilters filters = state().context;
    filters.storeId = storeId && !storeId->isEmpty() ? storeId : std::nullopt;
    applyFilters(filters);
}

void CustomerOrderListCubit::setDateRange(std::optional<std::pair<QDate, QDate>> range)
{
    CustomerOrderFilters filters = state().context;
    filters.dateRange = range;
    applyFilters(filters);
}

void CustomerOrderListCubit::toggleTagFilter(const QString &tag)
{
    CustomerOrderFilters filters = state().context;
    if (filters.tags.contains(tag))
        filters.tags.removeAll(tag);
    else
        filters.tags.append(tag);
    applyFilters(filters);
}

void CustomerOrderListCubit::setSearchTerm(const QString &text)
{
    CustomerOrderListState next = state();
    // Blank text means no search; other text is kept as typed, spaces included, and the repository
    // trims it.
    next.context.searchTerm = text.trimmed().isEmpty() ? std::nullopt : std::optional(text);
    next.error.clear();
    emitState(next);
    m_search.run([this] { launch(loadOrders()); });
}

void CustomerOrderListCubit::resetFilters()
{
    applyFilters(CustomerOrderFilters{});
}

QCoro::Task<> CustomerOrderListCubit::quickUpdateStatus(CustomerOrderModel order, CustomerOrderStatus status)
{
    if (!order.id)
        co_return;
    try {
        // Success emits nothing here, since the repository announces the write and the silent
        // reload brings the new status.
        co_await m_orders->updateOrderStatus(*order.id, status);
    } catch (const std::exception &error) {
        CustomerOrderListState next = state();
        next.error = errorText(error);
        emitState(next);
    }
}

} // namespace korvan
