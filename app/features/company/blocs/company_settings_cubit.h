#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/form_cubit.h"
#include "core/blocs/unit_value.h"
#include "features/company/models/company_model.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace korvan {

class CompanyRepository;
class SessionCubit;

enum class CompanySettingsStatus { initial, ready, saving, uploadingLogo, success, failure };

struct CompanySettingsState
{
    CompanySettingsStatus status = CompanySettingsStatus::initial;
    std::optional<CompanyModel> company;
    std::optional<QString> errorMessage;
    // The picture behind the company's logo link, once fetched; empty while there is none.
    QByteArray logoPicture;

    bool operator==(const CompanySettingsState &) const = default;
};

// What the settings read and write through: the session and the company repository in the program,
// fakes in tests.
struct CompanySettingsSources
{
    std::function<std::optional<CompanyModel>()> sessionCompany;
    std::function<void(const CompanyModel &)> storeInSession;
    std::function<QCoro::Task<CompanyModel>(CompanyModel)> update;
    std::function<QCoro::Task<QString>(QString companyId, QByteArray bytes, QString fileName)> uploadLogo;
    std::function<QCoro::Task<QByteArray>(QString url)> downloadLogo;

    [[nodiscard]] static CompanySettingsSources of(std::shared_ptr<SessionCubit> session,
                                                   std::shared_ptr<CompanyRepository> repository);
};

template<>
inline constexpr bool kUnitValue<CompanySettingsSources> = true;

inline const QString kLogoFailurePrefix = QStringLiteral("Errore caricamento logo: ");

// The company settings screen's holder: the company as edited (the form holder the text fields are bound
// to), its saves and its logo.
class CompanySettingsCubit final : public Cubit<CompanySettingsState>
{
    Q_OBJECT
public:
    explicit CompanySettingsCubit(CompanySettingsSources access, QObject *parent = nullptr);

    // Takes the session's company, when there is one, and fetches its logo.
    void initSettings();
    // Changes the company as edited, keeping the status; dropped while there is no company.
    void edit(const std::function<void(CompanyModel &)> &change);
    template<typename Field>
    void set(Field CompanyModel::*member, std::type_identity_t<Field> value)
    {
        edit([&](CompanyModel &company) { company.*member = std::move(value); });
    }
    // Stores the company and hands the stored record to the session, both also when the page is left while
    // the save is on its way. A save asked for while one runs
    // is ignored, and so is one asked for during an upload, whose own save stores the new logo.
    QCoro::Task<> saveSettings();
    // Uploads the picture (uploadingLogo), takes its link as the logo (ready) and saves the company with it at once
    // (saving, then success or failure): the company as edited when the picture is up, so that a choice made during
    // the upload is stored with it. All of it also when the page is left meanwhile, then with the company as it
    // was when the upload began. Ignored while a save or another upload is on its way, so that no save ever ends
    // holding an older logo than the one shown.
    QCoro::Task<> uploadLogo(QByteArray bytes, QString fileName);

    // The company the text fields are bound to.
    [[nodiscard]] FormCubit<CompanyModel> &form() { return m_form; }

private:
    // Shows the company as the form holds it, once the session has given one.
    void publish(CompanySettingsStatus status, std::optional<QString> errorMessage = std::nullopt);
    QCoro::Task<> fetchLogo(QString url);
    // The uploaded logo's link in the form, which the upload's save then stores: the company it sends.
    CompanyModel takeLogo(const QString &url);

    CompanySettingsSources m_sources;
    FormCubit<CompanyModel> m_form;
    // From the upload's start to the end of the save that stores its link.
    bool m_uploading = false;
};

} // namespace korvan
