/*
 * Keeps one customer list whose content depends on m_query: a load runs fetchRows, which reads the
 * company and the query afresh. Typed text passes through the debouncer to searchNow, which sets
 * or clears the query before loading again.
 */
#include "features/customers/blocs/customers_list_cubit.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "features/customers/data/customer_repository.h"

#include <qcoro/qcorotask.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

CustomersListCubit::CustomersListCubit(std::shared_ptr<CustomerRepository> customers, CompanyIdSource companyId,
                                       std::shared_ptr<Clock> clock, QObject *parent)
    : ListCubit<CustomerModel>([this] { return fetchRows(); }, {}, parent),
      m_customers(std::move(customers)),
      m_companyId(std::move(companyId)),
      m_search(kSearchDelay, clock)
{
}

QCoro::Task<> CustomersListCubit::loadCustomers()
{
    // A search typed on a page left since would land on the page that asked for everyone.
    m_search.dispose();
    // Cleared before the load, since fetchRows chooses between the whole register and a search by
    // this field.
    m_query.reset();
    return load();
}

void CustomersListCubit::searchCustomers(QString query)
{
    m_search.run([this, query] { launch(searchNow(query)); });
}

QCoro::Task<> CustomersListCubit::searchNow(QString query)
{
    if (query.trimmed().isEmpty())
        return loadCustomers();
    m_query = std::move(query);
    return reload();
}

void CustomersListCubit::close()
{
    // The waiting search goes first, because its callback holds this and would otherwise start a
    // search on a closed holder.
    m_search.dispose();
    ListCubit<CustomerModel>::close();
}

QCoro::Task<std::vector<CustomerModel>> CustomersListCubit::fetchRows()
{
    const std::optional<QString> companyId = m_companyId ? m_companyId() : std::nullopt;
    if (!companyId || companyId->isEmpty())
        throw AppException(u"Nessuna azienda nella sessione"_s);
    // The local copy ties this fetch to the query it started with, even if a newer search replaces
    // m_query meanwhile.
    const std::optional<QString> query = m_query;
    if (query)
        co_return co_await m_customers->searchCustomers(*companyId, *query);
    co_return co_await m_customers->getCustomers(*companyId);
}

} // namespace korvan
