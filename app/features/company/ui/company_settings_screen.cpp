#include "features/company/ui/company_settings_screen.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/busy_icon_button.h"
#include "core/widgets/forms/form_section_title.h"
#include "core/widgets/korvan_drop_down_field.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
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

constexpr int kFormWidth = 800;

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

KorvanTextField *textField(const QString &label, const QString &objectName, QWidget *parent,
                           KorvanTextFieldOptions options = {})
{
    options.label = label;
    auto *field = new KorvanTextField(std::move(options), parent);
    field->setObjectName(objectName);
    return field;
}

// The row's width is shared by the stretches alone, down to the narrowest window: the fields keep their
// proportions and shrink, and a value wider than its field is shown cut short with the whole in its tooltip.
QHBoxLayout *fieldRow(std::initializer_list<std::pair<QWidget *, int>> widgets)
{
    auto *line = new QHBoxLayout();
    for (const auto &[widget, stretch] : widgets) {
        widget->setSizePolicy(QSizePolicy::Ignored, widget->sizePolicy().verticalPolicy());
        line->addWidget(widget, stretch, Qt::AlignBottom); // boxes in line when a label wraps
    }
    return line;
}

// Fills an empty field only: what the user already typed stays.
void fillIfEmpty(KorvanTextField *field, const QString &value)
{
    if (field->text().isEmpty())
        field->setText(value);
}

} // namespace

std::optional<PickedPicture> pickPictureFromLibrary(QWidget *parent)
{
    const QString path = QFileDialog::getOpenFileName(
        parent, u"Scegli il logo"_s, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        u"Immagini (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"_s);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PickedPicture{file.readAll(), QFileInfo(path).fileName()};
}

CompanySettingsScreen::CompanySettingsScreen(CompanySettingsScreenParts parts, QWidget *parent)
    : QWidget(parent), m_parts(std::move(parts))
{
    setObjectName(u"companySettingsScreen"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    outer->setSpacing(0);
    outer->addWidget(new PageAppBar(
        u"Impostazioni Azienda"_s,
        [this] {
            if (m_parts.goBack)
                m_parts.goBack();
        },
        this));

    auto *body = new QWidget(this);
    outer->addWidget(body, 1);
    m_pages = new QStackedLayout(body);
    m_pages->addWidget(centredProgressSpinner(40, body));
    m_pages->addWidget(buildForm());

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
    centre->addWidget(form, 1000);
    centre->addStretch(1);
    scroll->setWidget(page);
    auto *column = new QVBoxLayout(form);

    m_logo = new CompanyLogoView(form);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    connect(m_logo, &CompanyLogoView::changeRequested, this, [this] { changeLogo(); });

    sectionHeading(u"Dati Legali"_s, form, column);
    m_name = textField(u"Ragione Sociale"_s, u"nameField"_s, form,
                       {.prefixIcon = KorvanIcon::badge, .validator = requiredValidator()});
    column->addWidget(m_name);
    m_vatId = textField(u"Partita IVA"_s, u"vatIdField"_s, form, {.prefixIcon = KorvanIcon::receipt});
    m_fiscalCode = textField(u"Codice Fiscale"_s, u"fiscalCodeField"_s, form);
    m_sdi = textField(u"Codice SDI"_s, u"sdiField"_s, form);
    column->addLayout(fieldRow({{m_vatId, 1}, {m_fiscalCode, 1}, {m_sdi, 1}}));

    sectionHeading(u"Sede e Contatti"_s, form, column);
    m_address = textField(u"Indirizzo (Via e numero civico)"_s, u"addressField"_s, form,
                          {.prefixIcon = KorvanIcon::locationOn, .keyboardType = KeyboardType::streetAddress});
    column->addWidget(m_address);
    m_city = textField(u"Città"_s, u"cityField"_s, form);
    m_province = textField(u"Provincia (es. MI)"_s, u"provinceField"_s, form);
    m_zipCode = textField(u"CAP"_s, u"zipCodeField"_s, form, {.keyboardType = KeyboardType::number});
    column->addLayout(fieldRow({{m_city, 2}, {m_province, 1}, {m_zipCode, 1}}));
    m_phone = textField(u"Telefono"_s, u"phoneField"_s, form,
                        {.prefixIcon = KorvanIcon::phone, .keyboardType = KeyboardType::phone});
    m_email = textField(u"Email"_s, u"emailField"_s, form,
                        {.prefixIcon = KorvanIcon::email, .keyboardType = KeyboardType::emailAddress});
    column->addLayout(fieldRow({{m_phone, 1}, {m_email, 1}}));

    column->addSpacing(8);
    m_sequenceSection = new DocumentSequenceSection(m_parts.sequences, m_parts.clock, form);
    column->addWidget(m_sequenceSection);

    sectionHeading(u"Note Legali Ricevuta"_s, form, column);
    m_disclaimer =
        textField(u""_s, u"disclaimerField"_s, form,
                  {.keyboardType = KeyboardType::multiline,
                   .minLines = 5,
                   .maxLines = 5,
                   .onChanged =
                       [this](const QString &text) {
                           if (!m_rendering)
                               m_parts.cubit->set(&CompanyModel::ticketDisclaimer, text);
                       },
                   .hint = u"Inserisci qui la liberatoria legale che apparirà sulla ricevuta dei ticket..."_s});
    column->addWidget(m_disclaimer);

    sectionHeading(u"Configurazione Etichette"_s, form, column);
    auto *labelFormat = new KorvanDropDownField(u"Formato Stampa Etichetta"_s, KorvanIcon::label, form);
    labelFormat->setObjectName(u"labelFormatField"_s);
    m_labelFormat = labelFormat->box();
    m_labelFormat->setObjectName(u"labelFormatBox"_s);
    for (const LabelFormat format : kLabelFormats)
        m_labelFormat->addItem(labelFormatDisplayName(format), int(format));
    connect(m_labelFormat, &QComboBox::activated, this, [this](int index) {
        const auto format = LabelFormat(m_labelFormat->itemData(index).toInt());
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

void CompanySettingsScreen::render()
{
    const CompanySettingsState &state = m_parts.cubit->state();
    m_pages->setCurrentIndex(state.company ? 1 : 0);
    const bool statusChanged = m_lastStatus != state.status;
    m_lastStatus = state.status;
    if (!state.company)
        return;
    m_rendering = true;
    const CompanyModel &company = *state.company;
    m_logo->setPicture(state.logoPicture);
    m_logo->setUploading(state.status == CompanySettingsStatus::uploadingLogo);
    m_labelFormat->setCurrentIndex(m_labelFormat->findData(int(company.labelFormat)));
    setButtonIconBusy(m_save, state.status == CompanySettingsStatus::saving);
    if (!m_filled && state.status == CompanySettingsStatus::ready)
        fillFields(company);
    m_rendering = false;
    if (!m_sequencesLoaded && company.id) {
        m_sequencesLoaded = true;
        QCoro::connect(m_parts.sequences->loadSequences(), this, [] {});
    }
    if (!statusChanged)
        return;
    if (state.status == CompanySettingsStatus::success)
        SnackBar::show(this, u"Impostazioni salvate con successo!"_s, kSnackGreen, std::chrono::seconds(4),
                       m_parts.clock);
    else if (state.status == CompanySettingsStatus::failure)
        SnackBar::show(this, state.errorMessage.value_or(u"Errore"_s), kSnackRed, std::chrono::seconds(4),
                       m_parts.clock);
}

void CompanySettingsScreen::fillFields(const CompanyModel &company)
{
    m_filled = true;
    fillIfEmpty(m_name, company.name);
    fillIfEmpty(m_vatId, company.vatId);
    fillIfEmpty(m_fiscalCode, company.fiscalCode);
    fillIfEmpty(m_sdi, company.sdi);
    fillIfEmpty(m_address, company.address);
    fillIfEmpty(m_city, company.city);
    fillIfEmpty(m_province, company.province);
    fillIfEmpty(m_zipCode, company.zipCode);
    fillIfEmpty(m_phone, company.phone.value_or(QString()));
    fillIfEmpty(m_email, company.email.value_or(QString()));
    fillIfEmpty(m_disclaimer, company.ticketDisclaimer.value_or(QString()));
}

void CompanySettingsScreen::save()
{
    if (!validateFields({m_name}))
        return;
    m_parts.cubit->edit([this](CompanyModel &company) {
        company.name = m_name->text();
        company.vatId = m_vatId->text();
        company.fiscalCode = m_fiscalCode->text();
        company.sdi = m_sdi->text();
        company.address = m_address->text();
        company.city = m_city->text();
        company.province = m_province->text();
        company.zipCode = m_zipCode->text();
        company.phone = m_phone->text();
        company.email = m_email->text();
        company.ticketDisclaimer = m_disclaimer->text();
    });
    QCoro::connect(m_parts.cubit->saveSettings(), this, [] {});
}

void CompanySettingsScreen::changeLogo()
{
    const std::optional<PickedPicture> picked = m_parts.pickPicture(this);
    if (!picked)
        return;
    QCoro::connect(m_parts.cubit->uploadLogo(picked->bytes, picked->fileName), this, [] {});
}

KorvanTextField *CompanySettingsScreen::field(const QString &objectName) const
{
    return findChild<KorvanTextField *>(objectName);
}

} // namespace korvan
