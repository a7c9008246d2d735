#include "features/customers/blocs/customer_form_cubit.h"

#include "core/data/app_exception.h"
#include "features/customers/data/customer_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<QString> normalisedFiscalCode(const std::optional<QString> &code)
{
    return code ? std::optional(code->trimmed().toUpper()) : std::nullopt;
}

CustomerModel withFields(CustomerModel customer, const CustomerFields &fields)
{
    return copyWith(std::move(customer), &CustomerModel::name, fields.name, &CustomerModel::phoneNumber,
                    fields.phoneNumber, &CustomerModel::alternativePhoneNumber, fields.alternativePhoneNumber,
                    &CustomerModel::email, fields.email, &CustomerModel::note, fields.note, &CustomerModel::isBusiness,
                    fields.isBusiness, &CustomerModel::fiscalCode, normalisedFiscalCode(fields.fiscalCode));
}

} // namespace

CustomerFormCubit::CustomerFormCubit(std::shared_ptr<CustomerRepository> customers, CompanyIdSource companyId,
                                     std::optional<CustomerModel> existingCustomer, QObject *parent)
    : FormCubit<CustomerModel>(
          [repository = customers](CustomerModel customer) -> QCoro::Task<CustomerModel> {
              if (customer.id && !customer.id->isEmpty())
                  return repository->updateCustomer(std::move(customer));
              return repository->insertCustomer(std::move(customer));
          },
          existingCustomer.value_or(CustomerModel{}), parent),
      m_customers(std::move(customers)),
      m_companyId(std::move(companyId))
{
}

QCoro::Task<> CustomerFormCubit::initForm(std::optional<QString> customerId, std::optional<CustomerModel> customer)
{
    const HolderGuard alive = guard();
    setLoad(Load::loading);
    if (customer) {
        reset(*customer);
        setLoad(Load::ready);
        co_return;
    }
    if (!customerId || customerId->isEmpty()) {
        const std::optional<QString> company = m_companyId ? m_companyId() : std::nullopt;
        reset(CustomerModel{.companyId = company.value_or(QString())});
        setLoad(Load::ready);
        co_return;
    }
    std::optional<CustomerModel> stored;
    QString failure;
    try {
        stored = co_await m_customers->getCustomerById(*customerId);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!alive)
        co_return;
    if (!stored) {
        setLoad(Load::failure, failure);
        co_return;
    }
    reset(*stored);
    setLoad(Load::ready);
}

void CustomerFormCubit::updateFields(const CustomerFields &fields)
{
    edit([&fields](CustomerModel &customer) { customer = withFields(customer, fields); });
}

void CustomerFormCubit::updateDoNotDisturb(bool value)
{
    set(&CustomerModel::doNotDisturb, value);
}

QCoro::Task<std::optional<CustomerModel>> CustomerFormCubit::quickCreateCustomer(CustomerFields fields)
{
    std::optional<CustomerModel> stored;
    try {
        const std::optional<QString> company = m_companyId ? m_companyId() : std::nullopt;
        if (!company || company->isEmpty())
            throw AppException(u"Nessuna azienda nella sessione"_s);
        const CustomerModel customer = withFields(CustomerModel{.companyId = *company}, fields);
        stored = co_await m_customers->insertCustomer(customer);
    } catch (const std::exception &) {
        stored.reset();
    }
    co_return stored;
}

void CustomerFormCubit::setLoad(Load load, QString error)
{
    m_load = load;
    m_loadError = std::move(error);
    // The form state itself may not change: tell the screen anyway.
    Q_EMIT changed();
}

} // namespace korvan
