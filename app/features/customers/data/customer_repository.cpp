/*
 * Talks to the customers table through two row repositories that differ only in their select:
 * m_rows reads bare rows, m_withFiles embeds the attachments. The register and the read by id use
 * the second, the search and both writes the first. Filters on company, activity and text are
 * added by lambdas that shape the query before it is sent.
 */
#include "features/customers/data/customer_repository.h"

#include "core/data/text_filters.h"

#include <supabase/postgrest_encoding.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSearchLimit = 10;

TableOptions customers(QString select, CompanyIdSource companyId)
{
    TableOptions options;
    options.table = u"customers"_s;
    options.select = std::move(select);
    options.companyId = std::move(companyId);
    return options;
}

// The backend's own text is the message: no sentence in front of it.
const QString kNoPrefix;

} // namespace

const QString CustomerRepository::kWithFilesSelect = u"*,attachments(*)"_s;

// The first initialiser copies client and companyId and the second moves them away. Members are
// initialised in declaration order, so m_rows must stay declared before m_withFiles.
CustomerRepository::CustomerRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId)
    : m_rows(client, customers(u"*"_s, companyId)),
      m_withFiles(std::move(client), customers(kWithFilesSelect, std::move(companyId)))
{
}

QCoro::Task<std::vector<CustomerModel>> CustomerRepository::getCustomers(QString companyId)
{
    return m_withFiles.list(kNoPrefix, [companyId](supabase::QueryBuilder query) {
        return alphabetical(query.eq(u"company_id"_s, companyId).eq(u"is_active"_s, true));
    });
}

QCoro::Task<std::vector<CustomerModel>> CustomerRepository::searchCustomers(QString companyId, QString query)
{
    // Quoted by the encoder, so a comma, dot, bracket or double quote in the text is matched literally
    // instead of reshaping the filter.
    const QString pattern = u"*"_s + query + u"*"_s;
    // For the text 333 both conditions carry the pattern *333*; the comma joins them as
    // alternatives, so a match in either name or phone number is enough.
    const QString either = supabase::postgrest::condition(u"name"_s, u"ilike"_s, pattern) + u","_s +
                           supabase::postgrest::condition(u"phone_number"_s, u"ilike"_s, pattern);
    const TableRepository<CustomerModel>::Query shape = [companyId, either](supabase::QueryBuilder builder) {
        return builder.eq(u"company_id"_s, companyId).orFilter(either).limit(kSearchLimit);
    };
    std::vector<CustomerModel> found;
    try {
        // The await sits inside the try so that a request failing later is caught too; returning
        // the task directly would let its exception escape to the caller.
        found = co_await m_rows.list(kNoPrefix, shape);
    } catch (const std::exception &) {
        found.clear();
    }
    co_return found;
}

QCoro::Task<CustomerModel> CustomerRepository::getCustomerById(QString id)
{
    return m_withFiles.oneById(std::move(id), kNoPrefix);
}

QCoro::Task<CustomerModel> CustomerRepository::insertCustomer(CustomerModel customer)
{
    return m_rows.upsert(std::move(customer), kNoPrefix);
}

QCoro::Task<CustomerModel> CustomerRepository::updateCustomer(CustomerModel customer)
{
    return m_rows.replace(std::move(customer), kNoPrefix);
}

} // namespace korvan
