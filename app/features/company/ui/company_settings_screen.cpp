/*
 * Builds the company settings page and keeps it in step with the settings cubit. Each state change
 * leads to render, which switches between spinner and form, refreshes the logo, label format and
 * buttons, and shows a message when a save ends. Text flows the other way: most fields hold what
 * is typed until save flushes them into the cubit's company, while the notes and the label format
 * reach it at once. The numbering section works on its own cubit, which this screen only tells to
 * load, once the company has an id.
 */
#include "features/company/ui/company_settings_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/busy_icon_button.h"
#include "core/widgets/dialogs/file_dialogs.h"
#include "core/widgets/forms/form_section_title.h"
#include "core/widgets/korvan_drop_down_field.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/stacking_row.h"
#include "core/widgets/validators.h"
#include "features/company/blocs/document_sequence_cubit.h"
#include "features/company/ui/company_logo_view.h"
#include "features/company/ui/document_sequence_section.h"

#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The widest the form grows; beyond it the space goes to the margins.
constexpr int kFormWidth = 800;
// Narrower than these, the fields of a row go one under the other: a fiscal code of sixteen letters beside two
// other codes, and an e-mail address beside the phone, need this much to read whole.
constexpr int kCodesBesideFrom = 640;
constexpr int kSeatBesideFrom = 480;
constexpr int kContactsBesideFrom = 520;

QLabel *sectionHeading(const QString &text, QWidget *parent, QVBoxLayout *column)
{
    QLabel *title = createFormSectionTitle(text, parent);
    column->addSpacing(8);
    column->addWidget(title);
    auto *divider = new QFrame(parent);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    return title;
}

} // namespace

// Gives nothing both when the dialog is cancelled and when the file cannot be opened, so the
// caller cannot tell the two apart. The file is read whole into memory.
std::optional<PickedPicture> pickPictureFromLibrary(QWidget *parent)
{
    const QStringList paths = askPaths(parent, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, u"Scegli il logo"_s,
                                       QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                       u"Immagini (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"_s);
    if (paths.isEmpty() || paths.first().isEmpty())
        return std::nullopt;
    const QString path = paths.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the last part of the path goes along; the upload needs the name for its extension.
    return PickedPicture{file.readAll(), QFileInfo(path).fileName()};
}

CompanySettingsScreen::CompanySettingsScreen(CompanySettingsScreenParts parts, QWidget *parent)
    : QWidget(parent), m_parts(std::move(parts))
{
    setObjectName(u"companySettingsScreen"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    // Without this attribute a plain QWidget subclass does not paint the background a style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    outer->setSpacing(0);
    outer->addWidget(new PageAppBar(
        u"Impostazioni Azienda"_s,
        [this] {
            // goBack may be left out of the parts; the button then does nothing.
            if (m_parts.goBack)
                m_parts.goBack();
        },
        this));

    auto *body = new QWidget(this);
    outer->addWidget(body, 1);
    m_pages = new QStackedLayout(body);
    // The order matters: render selects the spinner as page 0 and the form as page 1.
    m_pages->addWidget(centredProgressSpinner(40, body));
    m_pages->addWidget(buildForm());

    // The form has to exist by now, since render writes to its widgets. Connecting before
    // initSettings catches a change it makes straight away, and the direct render covers a state
    // that was there already and so announces nothing.
    connect(m_parts.cubit.get(), &StateHolder::changed, this, [this] { render(); });
    m_parts.cubit->initSettings();
    render();
}

QWidget *CompanySettingsScreen::buildForm()
{
    // A column as wide as the window up to its limit, centred beyond it.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    page->setProperty(kKorvanRoleProperty, kRolePage);
    auto *centre = new QHBoxLayout(page);
    auto *form = new QWidget(page);
    form->setMaximumWidth(kFormWidth);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(1);
    // Against the two stretches of 1, the weight of 1000 gives the form nearly the whole width
    // until its maximum stops it. In a page 1200 wide it takes 800 and leaves about 200 on either
    // side.
    centre->addWidget(form, 1000);
    centre->addStretch(1);
    scroll->setWidget(page);
    auto *column = new QVBoxLayout(form);

    m_logo = new CompanyLogoView(form);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    connect(m_logo, &CompanyLogoView::changeRequested, this, [this] { changeLogo(); });

    // The fields take the company once, as the session gives it, and hand what is typed over as it is
    // typed (not trimmed) when "Salva Impostazioni" is pressed.
    m_fields = std::make_unique<RecordFormBuilder<CompanyModel>>(m_parts.cubit->form(), *form, FieldSync::onSave,
                                                                 TypedText::asTyped);
    // The open member type lets one helper serve plain texts such as name and optional ones such
    // as phone. The object name is what field() later searches for.
    const auto field = [this](auto CompanyModel::*member, const QString &objectName, KorvanTextFieldOptions options,
                              QBoxLayout *into = nullptr) {
        KorvanTextField *made = m_fields->text(member, std::move(options), into);
        made->setObjectName(objectName);
        return made;
    };

    sectionHeading(u"Dati Legali"_s, form, column);
    // The company name is the one field with a validator, and the one that save checks.
    m_name = field(&CompanyModel::name, u"nameField"_s,
                   {.label = u"Ragione Sociale"_s, .prefixIcon = KorvanIcon::badge, .validator = requiredValidator()});
    // The fields of a row are created into its line and only then given their shares, since
    // setShares needs the finished widgets.
    auto *legal = new StackingRow(kCodesBesideFrom, form);
    column->addWidget(legal);
    m_vatId = field(&CompanyModel::vatId, u"vatIdField"_s,
                    {.label = u"Partita IVA"_s, .prefixIcon = KorvanIcon::receipt}, legal->line());
    m_fiscalCode =
        field(&CompanyModel::fiscalCode, u"fiscalCodeField"_s, {.label = u"Codice Fiscale"_s}, legal->line());
    m_sdi = field(&CompanyModel::sdi, u"sdiField"_s, {.label = u"Codice SDI"_s}, legal->line());
    legal->setShares({{m_vatId, 1}, {m_fiscalCode, 1}, {m_sdi, 1}});

    sectionHeading(u"Sede e Contatti"_s, form, column);
    m_address = field(&CompanyModel::address, u"addressField"_s,
                      {.label = u"Indirizzo (Via e numero civico)"_s,
                       .prefixIcon = KorvanIcon::locationOn,
                       .keyboardType = KeyboardType::streetAddress});
    auto *seat = new StackingRow(kSeatBesideFrom, form);
    column->addWidget(seat);
    m_city = field(&CompanyModel::city, u"cityField"_s, {.label = u"Città"_s}, seat->line());
    m_province = field(&CompanyModel::province, u"provinceField"_s, {.label = u"Provincia (es. MI)"_s}, seat->line());
    m_zipCode = field(&CompanyModel::zipCode, u"zipCodeField"_s,
                      {.label = u"CAP"_s, .keyboardType = KeyboardType::number}, seat->line());
    // The city gets twice the share of the province and of the postal code, which hold short
    // texts.
    seat->setShares({{m_city, 2}, {m_province, 1}, {m_zipCode, 1}});
    auto *contacts = new StackingRow(kContactsBesideFrom, form);
    column->addWidget(contacts);
    m_phone = field(&CompanyModel::phone, u"phoneField"_s,
                    {.label = u"Telefono"_s, .prefixIcon = KorvanIcon::phone, .keyboardType = KeyboardType::phone},
                    contacts->line());
    m_email = field(&CompanyModel::email, u"emailField"_s,
                    {.label = u"Email"_s, .prefixIcon = KorvanIcon::email, .keyboardType = KeyboardType::emailAddress},
                    contacts->line());
    contacts->setShares({{m_phone, 1}, {m_email, 1}});

    column->addSpacing(8);
    // Built without its rows; render starts their loading later.
    m_sequenceSection = new DocumentSequenceSection(m_parts.sequences, m_parts.clock, form);
    column->addWidget(m_sequenceSection);

    sectionHeading(u"Note Legali Ricevuta"_s, form, column);
    // The notes reach the company on every change, so a logo saved meanwhile carries them.
    m_disclaimer =
        field(&CompanyModel::ticketDisclaimer, u"disclaimerField"_s,
              {.keyboardType = KeyboardType::multiline,
               .minLines = 5,
               .maxLines = 5,
               .onChanged = [this](const QString &text) { m_parts.cubit->set(&CompanyModel::ticketDisclaimer, text); },
               .hint = u"Inserisci qui la liberatoria legale che apparirà sulla ricevuta dei ticket..."_s});

    sectionHeading(u"Configurazione Etichette"_s, form, column);
    auto *labelFormat = new KorvanDropDownField(u"Formato Stampa Etichetta"_s, KorvanIcon::label, form);
    labelFormat->setObjectName(u"labelFormatField"_s);
    m_labelFormat = labelFormat->box();
    m_labelFormat->setObjectName(u"labelFormatBox"_s);
    // Each entry carries its enum value, so choosing and showing a format do not depend on the
    // position in the list.
    for (const LabelFormat format : kLabelFormats)
        m_labelFormat->addItem(labelFormatDisplayName(format), int(format));
    // activated fires only when the user picks an entry, not when render calls setCurrentIndex, so
    // showing a state does not edit the company again.
    connect(m_labelFormat, &QComboBox::activated, this, [this](int index) {
        const auto format = LabelFormat(m_labelFormat->itemData(index).toInt());
        // Format and sizes change in one edit, so no state shows the new format with the old
        // sizes. Picking medium_54x101 sets 54 and 101; picking custom leaves the sizes of the
        // format before it as a starting point.
        m_parts.cubit->edit([format](CompanyModel &company) {
            company.labelFormat = format;
            if (const std::optional<LabelSize> size = labelFormatSize(format)) {
                company.labelWidth = size->width;
                company.labelHeight = size->height;
            }
        });
    });
    column->addWidget(labelFormat);

    column->addSpacing(12);
    m_save = new QPushButton(u"Salva Impostazioni"_s, form);
    m_save->setObjectName(u"saveSettingsButton"_s);
    setThemedIcon(*m_save, KorvanIcon::save,
                  [](const KorvanThemeContext &theme) { return theme.theme().elevatedButton.foreground; });
    m_save->setFixedHeight(50);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(m_save);
    column->addStretch();
    return scroll;
}

// Runs at every change of the settings cubit, so each step has to bear repetition. What must
// happen once is guarded: the message by the change of status, the loading of the sequences by a
// flag.
void CompanySettingsScreen::render()
{
    const CompanySettingsState &state = m_parts.cubit->state();
    m_pages->setCurrentIndex(state.company ? 1 : 0);
    // Compared before the new status is stored, and stored before the early return, so that a
    // change seen while there is no company is not taken for a new one later.
    const bool statusChanged = m_lastStatus != state.status;
    m_lastStatus = state.status;
    if (!state.company)
        return;
    const CompanyModel &company = *state.company;
    const bool saving = state.status == CompanySettingsStatus::saving;
    const bool uploading = state.status == CompanySettingsStatus::uploadingLogo;
    m_logo->setPicture(state.logoPicture);
    m_logo->setBusy(uploading, saving);
    m_labelFormat->setCurrentIndex(m_labelFormat->findData(int(company.labelFormat)));
    setButtonIconBusy(m_save, saving);
    // The upload saves the company itself once the new logo's link is in.
    m_save->setEnabled(!saving && !uploading);
    // The sequences belong to a stored company, so they wait for its id. The flag is set before
    // the launch and not reset here: a second load could replace numbers being edited in the
    // section.
    if (!m_sequencesLoaded && company.id) {
        m_sequencesLoaded = true;
        launch(m_parts.sequences->loadSequences());
    }
    // An edit made while the status is still success or failure ends here; otherwise each picked
    // format or typed note would show the old message again.
    if (!statusChanged)
        return;
    // The other statuses show no message. A failure without a text of its own is reported as
    // "Errore".
    if (state.status == CompanySettingsStatus::success)
        SnackBar::show(this, u"Impostazioni salvate con successo!"_s, kSnackGreen, std::chrono::seconds(4),
                       m_parts.clock);
    else if (state.status == CompanySettingsStatus::failure)
        SnackBar::show(this, state.errorMessage.value_or(u"Errore"_s), kSnackRed, std::chrono::seconds(4),
                       m_parts.clock);
}

void CompanySettingsScreen::save()
{
    // Checked before the flush, so with an invalid name nothing typed reaches the cubit and
    // nothing is sent.
    if (!validateFields({m_name}))
        return;
    // Has to come before saveSettings: the fields hand over their text only now, and without this
    // the save would write the company without it.
    m_fields->flush();
    // Nothing waits for the task here; its outcome comes back as a state change and is shown by
    // render.
    launch(m_parts.cubit->saveSettings());
}

void CompanySettingsScreen::changeLogo()
{
    // Called without a check, unlike goBack, so the parts have to hold a function here.
    const std::optional<PickedPicture> picked = m_parts.pickPicture(this);
    if (!picked)
        return;
    // There is no flush on this path: text typed into the other fields stays in the form and is
    // not part of the company the upload saves.
    launch(m_parts.cubit->uploadLogo(picked->bytes, picked->fileName));
}

KorvanTextField *CompanySettingsScreen::field(const QString &objectName) const
{
    // Searches the whole widget tree below the screen and gives null for a name that no text field
    // has.
    return findChild<KorvanTextField *>(objectName);
}

} // namespace korvan
