/*
 * Gives the close-mid-save table its company rows, which save from two holders, the numbering
 * editor's and the company settings', with no screen around them. Opening a row makes a bare
 * widget, parents the holder to it and edits the holder locally; the save is then launched on the
 * holder found through the widget. The checks run after the widget is gone, so they read only from
 * the stack and from what the test itself keeps.
 */
#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "features/company/blocs/company_settings_cubit.h"
#include "features/company/blocs/document_sequence_cubit.h"
#include "features/company/data/company_repository.h"

#include "closing_mid_save.h"
#include "encoded_images.h"

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kDisclaimer = u"Garanzia di 12 mesi sulle riparazioni"_s;

// The numbering editor's holder on a page of its own, as the settings screen holds it, with two kinds edited.
QWidget *numbering(ClosingMidSave &test, QWidget *host)
{
    auto *page = new QWidget(host);
    // As a child of the page, the holder dies with it, and saveNumbering can find it again by
    // type.
    auto *holder = new DocumentSequenceCubit(DocumentSequenceSources::of(test.sequences), page);
    // The load is waited for first, so that it cannot arrive later and overwrite the two local
    // edits.
    runTask(holder->loadSequences());
    holder->updateLocalSequence(u"ticket"_s, 40, u"RIP"_s);
    holder->updateLocalSequence(u"tickets_shipping"_s, 7, u"SPED"_s);
    return page;
}

void saveNumbering(ClosingMidSave &, QWidget *page)
{
    // Launched and not waited for: the relay holds the save's request while the page closes, so
    // waiting here would keep the page open.
    launch(page->findChild<DocumentSequenceCubit *>()->saveSequences());
}

QStringList everyRowWritten(ClosingMidSave &test)
{
    const std::vector<DocumentSequence> rows = runTask(test.sequences->getDocumentSequences());
    QStringList missing;
    // These values must match the edits made in numbering. The request held is the first row's, so
    // the second row shows whether the save went on without its page.
    for (const DocumentSequence &wanted :
         {DocumentSequence{u"ticket"_s, 40, u"RIP"_s}, DocumentSequence{u"tickets_shipping"_s, 7, u"SPED"_s}}) {
        if (std::find(rows.begin(), rows.end(), wanted) == rows.end())
            missing.append(u"the row of "_s + wanted.docType);
    }
    return missing;
}

// The company settings' holder on a page of its own, over the program's session.
QWidget *companySettings(ClosingMidSave &test, QWidget *host)
{
    auto *page = new QWidget(host);
    // Asking for the session here also fills test.session, which both company checks read later.
    auto *holder = new CompanySettingsCubit(
        CompanySettingsSources::of(test.signedInSession(), std::make_shared<CompanyRepository>(test.client)), page);
    holder->initSettings();
    EXPECT_TRUE(holder->state().company.has_value());
    holder->set(&CompanyModel::ticketDisclaimer, kDisclaimer);
    return page;
}

void saveCompany(ClosingMidSave &, QWidget *page)
{
    launch(page->findChild<CompanySettingsCubit *>()->saveSettings());
}

void uploadLogo(ClosingMidSave &, QWidget *page)
{
    launch(page->findChild<CompanySettingsCubit *>()->uploadLogo(encodedImage({8, 8}, Qt::darkBlue), u"marchio.png"_s));
}

QStringList disclaimerStoredAndHandedOver(ClosingMidSave &test)
{
    QStringList missing;
    if (test.stored<CompanyModel>(u"companies"_s, test.tenant.companyId).ticketDisclaimer != kDisclaimer)
        missing.append(u"the company"_s);
    if (!test.session->state().company || test.session->state().company->ticketDisclaimer != kDisclaimer)
        missing.append(u"the session's company"_s);
    return missing;
}

QStringList logoStoredAndHandedOver(ClosingMidSave &test)
{
    const std::optional<QString> stored = test.stored<CompanyModel>(u"companies"_s, test.tenant.companyId).logoUrl;
    QStringList missing;
    // Only a part of the link is compared: for a company id of c1, any link holding "c1/logo_"
    // will do.
    if (!stored || !stored->contains(test.tenant.companyId + u"/logo_"_s))
        missing.append(u"the company's logo link"_s);
    // With no link on either side the two are equal, so only the stack's lack is reported.
    if (!test.session->state().company || test.session->state().company->logoUrl != stored)
        missing.append(u"the session's company"_s);
    return missing;
}

INSTANTIATE_TEST_SUITE_P(
    Company, ClosingMidSave,
    ::testing::Values(SavingPage{"NumberingWhileTheFirstRowIsWritten", numbering, saveNumbering,
                                 u"POST /rest/v1/document_sequences"_s, everyRowWritten},
                      SavingPage{"CompanySettingsWhileTheCompanyIsWritten", companySettings, saveCompany,
                                 u"PATCH /rest/v1/companies"_s, disclaimerStoredAndHandedOver},
                      SavingPage{"CompanySettingsWhileTheLogoIsUploaded", companySettings, uploadLogo,
                                 u"POST /storage/v1/object/company_logos"_s, logoStoredAndHandedOver}),
    rowName);

} // namespace
} // namespace korvan::testing
