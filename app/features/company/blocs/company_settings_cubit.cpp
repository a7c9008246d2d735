#include "features/company/blocs/company_settings_cubit.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/blocs/unit_of_work.h"
#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "features/company/data/company_repository.h"

#include <QPointer>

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

// What an upload left: the logo's link once the picture is stored, the company sent with it and, once stored,
// as stored, and the failure that stopped it.
struct LogoSaved
{
    std::optional<QString> url;
    CompanyModel sent;
    std::optional<CompanyModel> stored;
    QString failure;
};

// An upload's whole unit, on copies: the picture stored, then the company with its link, handed to the session,
// also when the page is left meanwhile. Which company goes with the link is asked once the picture is up: the
// page's, with what was chosen during the upload, or the one it held when the upload began once it is gone.
QCoro::Task<LogoSaved> uploadStoreAndHandOver(CompanySettingsSources sources, QString companyId, QByteArray bytes,
                                              QString fileName, std::function<CompanyModel(QString url)> withLogo)
{
    LogoSaved saved;
    try {
        saved.url = co_await sources.uploadLogo(std::move(companyId), std::move(bytes), std::move(fileName));
    } catch (const std::exception &error) {
        saved.failure = errorText(error);
        co_return saved;
    }
    saved.sent = withLogo(*saved.url);
    try {
        saved.stored = co_await storeAndHandOver(sources.update, sources.storeInSession, saved.sent);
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
        launch(fetchLogo(*logo));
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
    if (!state().company || m_form.saving() || m_uploading)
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
    if (!state().company || m_form.saving() || m_uploading)
        co_return;
    m_uploading = true;
    publish(CompanySettingsStatus::uploadingLogo);
    const CompanyModel started = m_form.state().value;
    const QPointer<CompanySettingsCubit> page = this;
    std::function<CompanyModel(QString)> withLogo = [page, started](const QString &url) {
        if (page && !page->isClosed())
            return page->takeLogo(url);
        CompanyModel company = started;
        company.logoUrl = url;
        return company;
    };
    const LogoSaved saved = co_await unitOfWork(uploadStoreAndHandOver, m_sources, started.id.value_or(QString()),
                                                std::move(bytes), std::move(fileName), std::move(withLogo));
    m_uploading = false;
    if (!saved.url) {
        publish(CompanySettingsStatus::failure, kLogoFailurePrefix + saved.failure);
        co_return;
    }
    if (saved.stored) {
        // A choice made while the company was being stored stays in the form for the next save.
        m_form.takeStored(saved.sent, *saved.stored);
        publish(CompanySettingsStatus::success);
    } else {
        // The link stays in the form, for the next save to store.
        publish(CompanySettingsStatus::failure, saved.failure);
    }
    // Shown as everyone else will see it: through its public link.
    launch(fetchLogo(*saved.url));
}

CompanyModel CompanySettingsCubit::takeLogo(const QString &url)
{
    m_form.set(&CompanyModel::logoUrl, url);
    const CompanyModel withLogo = m_form.state().value;
    publish(CompanySettingsStatus::ready);
    publish(CompanySettingsStatus::saving);
    return withLogo;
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
