#pragma once

#include "core/data/table_repository.h"
#include "features/company/models/company_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace supabase { class Client; }

namespace korvan {

// The companies table as the session load and onboarding use it. Row-level security shows a user
// only the company they own or work for.
class CompanyRepository final
{
public:
    explicit CompanyRepository(std::shared_ptr<supabase::Client> client);

    // A failed read fails loudly: taking it for "no company" would send an existing staff member to
    // onboarding, where a passing network error could make them found a second company.
    [[nodiscard]] QCoro::Task<std::optional<CompanyModel>> getCompanyById(QString companyId);
    [[nodiscard]] QCoro::Task<std::optional<CompanyModel>> getCompanyByOwnerId(QString userId);
    [[nodiscard]] QCoro::Task<CompanyModel> createCompany(CompanyModel company);

private:
    TableRepository<CompanyModel> m_companies;
};

} // namespace korvan
