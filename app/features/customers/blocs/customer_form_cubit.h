#pragma once

#include "core/blocs/form_cubit.h"
#include "core/data/table_repository.h"
#include "features/customers/models/customer_model.h"

#include <QString>

#include <memory>
#include <optional>

namespace korvan {

class CustomerRepository;

// The values a form types into a customer; a value not given keeps the customer's own.
struct CustomerFields
{
    std::optional<QString> name;
    std::optional<QString> phoneNumber;
    std::optional<QString> alternativePhoneNumber;
    std::optional<QString> email;
    std::optional<QString> note;
    std::optional<bool> isBusiness;
    std::optional<QString> fiscalCode;
};

// The customer being created or edited: a new one stored by insert, an existing one by update. The
// stored row, with its new id, becomes the state after a save, so files picked before the first save
// can follow it under that id.
class CustomerFormCubit final : public FormCubit<CustomerModel>
{
public:
    enum class Load { initial, loading, ready, failure };

    CustomerFormCubit(std::shared_ptr<CustomerRepository> customers, CompanyIdSource companyId,
                      std::optional<CustomerModel> existingCustomer = std::nullopt, QObject *parent = nullptr);

    // The given customer, else a new one of the session's company when there is no id, else the stored
    // one read by id. A failed read keeps the customer the holder started with and tells why.
    QCoro::Task<> initForm(std::optional<QString> customerId, std::optional<CustomerModel> customer);
    [[nodiscard]] Load loadStatus() const { return m_load; }
    [[nodiscard]] const QString &loadError() const { return m_loadError; }

    void updateFields(const CustomerFields &fields);
    void updateDoNotDisturb(bool value);
    // True when this call stored the customer.
    QCoro::Task<bool> saveCustomer() { return save(); }

    // A new customer of the session's company from the quick dialog's values; none on any failure.
    QCoro::Task<std::optional<CustomerModel>> quickCreateCustomer(CustomerFields fields);

private:
    void setLoad(Load load, QString error = {});

    std::shared_ptr<CustomerRepository> m_customers;
    CompanyIdSource m_companyId;
    Load m_load = Load::initial;
    QString m_loadError;
};

} // namespace korvan
