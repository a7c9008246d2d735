#include "features/company/blocs/company_settings_cubit.h"

#include "core/blocs/session/session_cubit.h"
#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "features/company/data/company_repository.h"

namespace korvan {

CompanySettingsAccess CompanySettingsAccess::of(std::shared_ptr<SessionCubit> session,
                                                std::shared_ptr<CompanyRepository> repository)
{
    return {
        .sessionCompany = [session] { return session->state().company; },
        .storeInSession = [session](const CompanyModel &company) { session->updateCurrentCompany(company); },
        .update = [repository](CompanyModel company) { return repository->updateCompany(std::move(company)); },
        .uploadLogo =
            [repository](QString companyId, QByteArray bytes, QString fileName) {
                return repository->uploadCompanyLogo(std::move(companyId), std::move(bytes), std::move(fileName));
            },
        .downloadLogo = [repository](QString url) { return repository->downloadCompanyLogo(std::move(url)); },
    };
}

CompanySettingsCubit::CompanySettingsCubit(CompanySettingsAccess access, QObject *parent)
    : Cubit(CompanySettingsState{}, parent), m_access(std::move(access))
{
}

void CompanySettingsCubit::emitWith(CompanySettingsStatus status, std::optional<CompanyModel> company,
                                    std::optional<QString> errorMessage)
{
    CompanySettingsState next = state();
    next.status = status;
    next.company = std::move(company);
    next.errorMessage = std::move(errorMessage);
    emitState(std::move(next));
}

void CompanySettingsCubit::initSettings()
{
    std::optional<CompanyModel> company = m_access.sessionCompany();
    if (!company)
        return;
    const std::optional<QString> logo = company->logoUrl;
    emitWith(CompanySettingsStatus::ready, std::move(company));
    if (logo && !logo->isEmpty())
        fetchLogo(*logo);
}

void CompanySettingsCubit::edit(const std::function<void(CompanyModel &)> &change)
{
    if (!state().company)
        return;
    CompanyModel company = *state().company;
    change(company);
    emitWith(state().status, std::move(company));
}

QCoro::Task<> CompanySettingsCubit::saveSettings()
{
    if (!state().company || m_saving)
        co_return;
    const HolderGuard alive = guard();
    m_saving = true;
    const CompanyModel sent = *state().company;
    emitWith(CompanySettingsStatus::saving, sent);
    std::optional<CompanyModel> stored;
    QString failure;
    try {
        stored = co_await m_access.update(sent);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!alive)
        co_return;
    m_saving = false;
    if (!stored) {
        // What was typed stays in the form; the session keeps the company as last stored.
        emitWith(CompanySettingsStatus::failure, state().company, failure);
        co_return;
    }
    m_access.storeInSession(*stored);
    // A choice made while the save was on its way (a label format, the notes) stays for the next save.
    const bool editedMeanwhile = state().company != sent;
    emitWith(CompanySettingsStatus::success, editedMeanwhile ? state().company : stored);
}

QCoro::Task<> CompanySettingsCubit::uploadLogo(QByteArray bytes, QString fileName)
{
    if (!state().company)
        co_return;
    const HolderGuard alive = guard();
    emitWith(CompanySettingsStatus::uploadingLogo, state().company);
    std::optional<QString> url;
    QString failure;
    try {
        url = co_await m_access.uploadLogo(state().company->id.value_or(QString()), bytes, fileName);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!alive)
        co_return;
    if (!url) {
        emitWith(CompanySettingsStatus::failure, state().company, kLogoFailurePrefix + failure);
        co_return;
    }
    CompanyModel company = *state().company;
    company.logoUrl = *url;
    emitWith(CompanySettingsStatus::ready, std::move(company));
    // Shown as everyone else will see it: through its public link.
    fetchLogo(*url);
    co_await saveSettings();
}

QCoro::Task<> CompanySettingsCubit::fetchLogo(QString url)
{
    const HolderGuard alive = guard();
    try {
        QByteArray picture = co_await m_access.downloadLogo(url);
        if (!alive || !state().company || state().company->logoUrl != url)
            co_return;
        CompanySettingsState next = state();
        next.logoPicture = std::move(picture);
        emitState(std::move(next));
    } catch (const std::exception &error) {
        // The screen shows the placeholder instead; the company itself is unaffected.
        logLine(QStringLiteral("Logo dell'azienda non caricato: ") + errorText(error));
    }
}

} // namespace korvan
