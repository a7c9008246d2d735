#include "features/company/blocs/company_settings_cubit.h"

#include "core/blocs/session/session_cubit.h"
#include "core/blocs/unit_of_work.h"
#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "features/company/data/company_repository.h"

namespace korvan {

CompanySettingsSources CompanySettingsSources::of(std::shared_ptr<SessionCubit> session,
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

namespace {

// A save's whole unit, on copies: the company stored, then handed to the session (so receipts and every page
// read it at once), also when the settings page is left meanwhile.
QCoro::Task<CompanyModel> storeAndHandOver(std::function<QCoro::Task<CompanyModel>(CompanyModel)> update,
                                           std::function<void(const CompanyModel &)> storeInSession,
                                           CompanyModel company)
{
    CompanyModel stored = co_await update(std::move(company));
    storeInSession(stored);
    co_return stored;
}

// What an upload left: the logo's link once the picture is stored, the company once stored with it, and the
// failure that stopped it.
struct LogoSaved
{
    std::optional<QString> url;
    std::optional<CompanyModel> stored;
    QString failure;
};

// An upload's whole unit, on copies: the picture stored, then the company with its link, handed to the session,
// also when the page is left meanwhile.
QCoro::Task<LogoSaved> uploadStoreAndHandOver(CompanySettingsSources sources, CompanyModel company, QByteArray bytes,
                                              QString fileName)
{
    LogoSaved saved;
    try {
        saved.url = co_await sources.uploadLogo(company.id.value_or(QString()), std::move(bytes), std::move(fileName));
    } catch (const std::exception &error) {
        saved.failure = errorText(error);
        co_return saved;
    }
    company.logoUrl = saved.url;
    try {
        saved.stored = co_await storeAndHandOver(sources.update, sources.storeInSession, std::move(company));
    } catch (const std::exception &error) {
        saved.failure = errorText(error);
    }
    co_return saved;
}

} // namespace

CompanySettingsCubit::CompanySettingsCubit(CompanySettingsSources access, QObject *parent)
    : Cubit(CompanySettingsState{}, parent),
      m_sources(std::move(access)),
      m_form([update = m_sources.update, storeInSession = m_sources.storeInSession](CompanyModel company) {
          return unitOfWork(storeAndHandOver, update, storeInSession, std::move(company));
      })
{
}

void CompanySettingsCubit::publish(CompanySettingsStatus status, std::optional<QString> errorMessage)
{
    CompanySettingsState next = state();
    next.status = status;
    next.company = m_form.state().value;
    next.errorMessage = std::move(errorMessage);
    emitState(std::move(next));
}

void CompanySettingsCubit::initSettings()
{
    std::optional<CompanyModel> company = m_sources.sessionCompany();
    if (!company)
        return;
    const std::optional<QString> logo = company->logoUrl;
    m_form.reset(std::move(*company));
    publish(CompanySettingsStatus::ready);
    if (logo && !logo->isEmpty())
        fetchLogo(*logo);
}

void CompanySettingsCubit::edit(const std::function<void(CompanyModel &)> &change)
{
    if (!state().company)
        return;
    m_form.edit(change);
    publish(state().status);
}

QCoro::Task<> CompanySettingsCubit::saveSettings()
{
    if (!state().company || m_form.saving() || uploading())
        co_return;
    publish(CompanySettingsStatus::saving);
    const bool stored = co_await m_form.save();
    if (!stored) {
        // What was typed stays in the form; the session keeps the company as last stored.
        publish(CompanySettingsStatus::failure, m_form.state().error);
        co_return;
    }
    // The session has the stored company already; a choice made while the save was on its way (a label format,
    // the notes) stays in the form for the next save.
    publish(CompanySettingsStatus::success);
}

QCoro::Task<> CompanySettingsCubit::uploadLogo(QByteArray bytes, QString fileName)
{
    if (!state().company || m_form.saving() || uploading())
        co_return;
    publish(CompanySettingsStatus::uploadingLogo);
    const CompanyModel sent = m_form.state().value;
    const LogoSaved saved =
        co_await unitOfWork(uploadStoreAndHandOver, m_sources, sent, std::move(bytes), std::move(fileName));
    if (!saved.url) {
        publish(CompanySettingsStatus::failure, kLogoFailurePrefix + saved.failure);
        co_return;
    }
    m_form.set(&CompanyModel::logoUrl, *saved.url);
    if (saved.stored) {
        // A choice made while the upload was on its way stays in the form for the next save.
        CompanyModel sentWithLogo = sent;
        sentWithLogo.logoUrl = saved.url;
        m_form.takeStored(sentWithLogo, *saved.stored);
        publish(CompanySettingsStatus::success);
    } else {
        // The link stays in the form, for the next save to store.
        publish(CompanySettingsStatus::failure, saved.failure);
    }
    // Shown as everyone else will see it: through its public link.
    fetchLogo(*saved.url);
}

QCoro::Task<> CompanySettingsCubit::fetchLogo(QString url)
{
    try {
        QByteArray picture = co_await m_sources.downloadLogo(url);
        if (!state().company || state().company->logoUrl != url)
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
