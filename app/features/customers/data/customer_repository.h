#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "features/customers/models/customer_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

// The customer register. Every call names its company; failures leave with the backend's own text.
// Its calls are virtual so that screens can be driven over a register held in memory.
class CustomerRepository : public CoroutineOwner
{
public:
    // Inserts are written into the company this names at each call, whatever the record says.
    CustomerRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId);
    virtual ~CustomerRepository() = default;

    // The company's active customers from A to Z, each with its files.
    [[nodiscard]] virtual QCoro::Task<std::vector<CustomerModel>> getCustomers(QString companyId);
    // At most ten customers (active or not) whose name or phone number holds the text as typed; never
    // fails: a failure finds nobody.
    [[nodiscard]] virtual QCoro::Task<std::vector<CustomerModel>> searchCustomers(QString companyId, QString query);
    // The customer with its files; the row-level rules keep other companies' customers out of reach.
    [[nodiscard]] virtual QCoro::Task<CustomerModel> getCustomerById(QString id);
    // The stored row, without files.
    [[nodiscard]] virtual QCoro::Task<CustomerModel> insertCustomer(CustomerModel customer);
    // Overwrites the stored row of the customer's id and answers it, without files.
    [[nodiscard]] virtual QCoro::Task<CustomerModel> updateCustomer(CustomerModel customer);

    // The reads of the register and of one customer carry the customer's files.
    static const QString kWithFilesSelect;

private:
    TableRepository<CustomerModel> m_rows;
    TableRepository<CustomerModel> m_withFiles;
};

} // namespace korvan
