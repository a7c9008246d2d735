#pragma once

#include "core/blocs/list_cubit.h"
#include "core/data/table_repository.h"
#include "core/time/clock.h"
#include "core/utils/debouncer.h"
#include "features/customers/models/customer_model.h"

#include <QString>

#include <memory>

namespace korvan {

class CustomerRepository;

// The customer list shared by the register screen and every picker of a run: all active customers, or
// the few that match a search. A burst of keystrokes searches once, 300 ms after the last one.
class CustomersListCubit final : public ListCubit<CustomerModel>
{
public:
    static constexpr std::chrono::milliseconds kSearchDelay{300};

    CustomersListCubit(std::shared_ptr<CustomerRepository> customers, CompanyIdSource companyId,
                       std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);

    // Every active customer, showing the loading state first; a search still waiting is dropped.
    QCoro::Task<> loadCustomers();
    // Replaces the waiting search; when it runs, a blank text lists everyone again and any other text,
    // as typed, is searched without a loading state.
    void searchCustomers(QString query);

    void close() override;

private:
    QCoro::Task<> searchNow(QString query);
    QCoro::Task<std::vector<CustomerModel>> fetchRows();

    std::shared_ptr<CustomerRepository> m_customers;
    CompanyIdSource m_companyId;
    Debouncer m_search;
    // The text of the newest search; none lists every active customer.
    std::optional<QString> m_query;
};

} // namespace korvan
