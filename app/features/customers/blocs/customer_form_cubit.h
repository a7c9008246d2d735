#pragma once

#include "core/blocs/form_cubit.h"
#include "core/data/table_repository.h"
#include "features/customers/models/customer_model.h"

#include <QString>

#include <memory>
#include <optional>

namespace korvan {

class CustomerRepository;

// The customer being created or edited: a new one stored by insert, an existing one by update. The
// stored row, with its new id, becomes the state after a save, so files picked before the first save
// can follow it under that id. A fiscal code is kept trimmed and in capitals as it is edited.
class CustomerFormCubit final : public FormCubit<CustomerModel>
{
public:
    CustomerFormCubit(std::shared_ptr<CustomerRepository> customers, CompanyIdSource companyId,
                      std::optional<CustomerModel> existingCustomer = std::nullopt, QObject *parent = nullptr);

    // The given customer, else a new one of the session's company when there is no id, else the stored
    // one read by id. A failed read keeps the customer the holder started with and tells why.
    QCoro::Task<> initForm(std::optional<QString> customerId, std::optional<CustomerModel> customer);
    // True when this call stored the customer; what follows the storing (the files picked before the customer
    // had an id) runs with it to its end.
    QCoro::Task<bool> saveCustomer(AfterStore afterStore = {}) { return save(std::move(afterStore)); }

    // The typed customer stored as new in the session's company, its fiscal code trimmed and in capitals;
    // none on any failure. The form's own state is left alone.
    QCoro::Task<std::optional<CustomerModel>> quickCreateCustomer(CustomerModel typed);

private:
    std::shared_ptr<CustomerRepository> m_customers;
    CompanyIdSource m_companyId;
};

} // namespace korvan
