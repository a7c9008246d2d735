/*
 * Gives the generic form its customer-specific parts: how to store, how to read by id and how to
 * normalise the fiscal code. Opening either resets the state directly or reads the row; quick
 * creation bypasses the form state and goes to the repository itself.
 */
#include "features/customers/blocs/customer_form_cubit.h"

#include "core/data/app_exception.h"
#include "features/customers/data/customer_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<QString> normalisedFiscalCode(std::optional<QString> code)
{
    // None stays none, while a blank text becomes an empty string, not none.
    return code ? std::optional(code->trimmed().toUpper()) : std::nullopt;
}

} // namespace

CustomerFormCubit::CustomerFormCubit(std::shared_ptr<CustomerRepository> customers, CompanyIdSource companyId,
                                     std::optional<CustomerModel> existingCustomer, QObject *parent)
    : FormCubit<CustomerModel>(
          [repository = customers](CustomerModel customer) -> QCoro::Task<CustomerModel> {
              // An id that is present but empty counts as new too, so it goes to insert instead of
              // to an update with no row to aim at.
              if (customer.id && !customer.id->isEmpty())
                  return repository->updateCustomer(std::move(customer));
              return repository->insertCustomer(std::move(customer));
          },
          [repository = customers](QString id) { return repository->getCustomerById(std::move(id)); },
          existingCustomer.value_or(CustomerModel{}), parent),
      m_customers(std::move(customers)),
      m_companyId(std::move(companyId))
{
    normaliseOnEdit(&CustomerModel::fiscalCode, &normalisedFiscalCode);
}

QCoro::Task<> CustomerFormCubit::initForm(std::optional<QString> customerId, std::optional<CustomerModel> customer)
{
    if (customer) {
        reset(std::move(*customer));
        co_return;
    }
    if (!customerId || customerId->isEmpty()) {
        // The company source may be an empty function; the form then opens with an empty company
        // id instead of failing.
        const std::optional<QString> company = m_companyId ? m_companyId() : std::nullopt;
        reset(CustomerModel{.companyId = company.value_or(QString())});
        co_return;
    }
    co_await open(std::move(*customerId));
}

QCoro::Task<std::optional<CustomerModel>> CustomerFormCubit::quickCreateCustomer(CustomerModel typed)
{
    std::optional<CustomerModel> stored;
    try {
        const std::optional<QString> company = m_companyId ? m_companyId() : std::nullopt;
        // The throw ends in the catch below, so a missing company gives none, just like a failed
        // insert.
        if (!company || company->isEmpty())
            throw AppException(u"Nessuna azienda nella sessione"_s);
        typed.companyId = *company;
        typed.fiscalCode = normalisedFiscalCode(std::move(typed.fiscalCode));
        stored = co_await m_customers->insertCustomer(std::move(typed));
    } catch (const std::exception &) {
        stored.reset();
    }
    co_return stored;
}

} // namespace korvan
