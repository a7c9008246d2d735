#pragma once

#include "core/blocs/session/session_loads.h"
#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "core/time/clock.h"
#include "features/company/models/company_model.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace supabase {
class Client;
}

namespace korvan {

// What a member who may not change the company reads when they try.
inline const QString kCompanyChangeRefused =
    QStringLiteral("Solo il titolare, un amministratore o un manager dell'azienda può modificarne i dati.");
inline const QString kCompanyNotFound = QStringLiteral("Azienda non trovata: ricarica la sessione e riprova.");

// The companies table as the session load, onboarding and the company settings use it, and the
// company's logo in the public bucket company_logos. Row-level security shows a user only the company
// they own or work for, and lets only its owner, admins and managers change it.
class CompanyRepository final : public CoroutineOwner
{
public:
    // The clock names each uploaded logo by the time of its upload.
    explicit CompanyRepository(std::shared_ptr<supabase::Client> client,
                               std::shared_ptr<Clock> clock = Clock::system());

    // A failed read fails loudly: taking it for "no company" would send an existing staff member to
    // onboarding, where a passing network error could make them found a second company.
    [[nodiscard]] QCoro::Task<std::optional<CompanyModel>> getCompanyById(QString companyId);
    [[nodiscard]] QCoro::Task<std::optional<CompanyModel>> getCompanyByOwnerId(QString userId);
    [[nodiscard]] QCoro::Task<CompanyModel> createCompany(CompanyModel company);
    // Writes the whole record into its stored row and answers the row as stored. A refusal of the
    // access rules fails with an Italian sentence saying who may change the company.
    [[nodiscard]] QCoro::Task<CompanyModel> updateCompany(CompanyModel company);
    // Stores the picture as a new object (earlier logos stay) and answers its public link. Fails with
    // "Errore durante l'upload del logo: " and the cause.
    [[nodiscard]] QCoro::Task<QString> uploadCompanyLogo(QString companyId, QByteArray bytes, QString fileName);
    // The picture behind a logo's public link.
    [[nodiscard]] QCoro::Task<QByteArray> downloadCompanyLogo(QString url);

private:
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<Clock> m_clock;
    TableRepository<CompanyModel> m_companies;
};

// The session load's reads of the companies table, registered by the company module.
[[nodiscard]] SessionCompanyLoads sessionLoadsOf(std::shared_ptr<CompanyRepository> companies);

} // namespace korvan
