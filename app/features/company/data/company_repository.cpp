#include "features/company/data/company_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kReadFailure = u"Errore recupero azienda: "_s;

TableOptions companies()
{
    TableOptions options;
    options.table = u"companies"_s;
    return options;
}

} // namespace

CompanyRepository::CompanyRepository(std::shared_ptr<supabase::Client> client)
    : m_companies(std::move(client), companies())
{
}

QCoro::Task<std::optional<CompanyModel>> CompanyRepository::getCompanyById(QString companyId)
{
    return m_companies.byId(companyId, kReadFailure);
}

QCoro::Task<std::optional<CompanyModel>> CompanyRepository::getCompanyByOwnerId(QString userId)
{
    return m_companies.maybeOne(kReadFailure,
                                [userId](supabase::QueryBuilder query) { return query.eq(u"user_id"_s, userId); });
}

QCoro::Task<CompanyModel> CompanyRepository::createCompany(CompanyModel company)
{
    return m_companies.insert(std::move(company), u"Creazione azienda fallita: "_s);
}

} // namespace korvan
