/*
 * Builds the three onboarding forms and turns what the user typed into calls on the shared cubit.
 * Each constructor starts a column with the common title block, adds its fields and ends with the
 * submit button; the button and Enter in the form's last field both lead to submit(). There the
 * required fields are checked, the texts are trimmed, and the cubit's save is launched without the
 * form waiting for a result. The store form also rearranges its CAP, Comune and Prov. fields
 * whenever its width crosses a threshold.
 */
#include "features/onboarding/ui/onboarding_forms.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/validators.h"
#include "features/onboarding/blocs/onboarding_cubit.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The company's and the user's names: each word capitalised, no autocorrection, required.
KorvanTextFieldOptions requiredName(const QString &label)
{
    return {.label = label,
            .keyboardType = KeyboardType::name,
            .validator = requiredValidator(),
            .capitalization = TextCapitalization::words,
            .autocorrect = false};
}

// A store's name and address only need to be there: a value of blanks is accepted.
FieldValidator present()
{
    return [](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return u"Obbligatorio"_s;
        return std::nullopt;
    };
}

// The shape shared by the three pages: title, subtitle, fields, a gap, and the button at the bottom.
QVBoxLayout *formColumn(QWidget *form, const QString &title, const QString &subtitle)
{
    // Constructing the column with the form installs it as the form's own layout, which is where
    // StoreOnboardingForm::resizeEvent later reads these margins from.
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    auto *heading = new PlainLabel(title, form);
    heading->setObjectName(u"onboardingTitle"_s);
    heading->setWordWrap(true); // a narrow window keeps the whole title, its emoji included
    heading->setStyleSheet(u"font-size: 32px; font-weight: bold;"_s);
    column->addWidget(heading);
    auto *under = new PlainLabel(subtitle, form);
    under->setWordWrap(true);
    under->setStyleSheet(u"font-size: 16px; color: gray;"_s);
    column->addWidget(under);
    column->addSpacing(16);
    return column;
}

// Call this after the fields have been added: it appends the stretch at once, so a field added
// later would end up below the button.
QPushButton *submitButton(QWidget *form, QVBoxLayout *column, const QString &label, const QString &objectName)
{
    column->addStretch(1);
    auto *button = new QPushButton(label, form);
    button->setObjectName(objectName);
    button->setMinimumHeight(52);
    column->addWidget(button);
    return button;
}

} // namespace

CompanyOnboardingForm::CompanyOnboardingForm(std::shared_ptr<OnboardingCubit> cubit, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit))
{
    QVBoxLayout *column =
        formColumn(this, u"Iniziamo! 🏢"_s,
                   u"Come si chiama la tua Azienda? \n(Potrai inserire i dati di fatturazione in seguito)."_s);
    KorvanTextFieldOptions name = requiredName(u"Ragione Sociale / Nome Azienda"_s);
    // The callback has to be set before the options are moved into the field. Capturing this is
    // sound because the field is a child of the form and is destroyed with it.
    name.onSubmitted = [this](const QString &) { submit(); };
    m_name = new KorvanTextField(std::move(name), this);
    m_name->setObjectName(u"companyNameField"_s);
    column->addWidget(m_name);
    QPushButton *button = submitButton(this, column, u"Salva e Prosegui"_s, u"saveCompanyButton"_s);
    connect(button, &QPushButton::clicked, this, [this] { submit(); });
}

// An invalid name stops here and the cubit is not called. What is saved has no blanks at either
// end, so " Rossi " is sent as "Rossi".
void CompanyOnboardingForm::submit()
{
    if (validateFields({m_name}))
        launch(m_cubit->saveCompany(m_name->text().trimmed()));
}

StoreOnboardingForm::StoreOnboardingForm(std::shared_ptr<OnboardingCubit> cubit, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit))
{
    QVBoxLayout *column =
        formColumn(this, u"Il tuo Negozio 🏪"_s,
                   u"Dove si trova il tuo punto vendita principale? (Potrai aggiungerne altri in seguito)."_s);
    m_name = new KorvanTextField(
        {.label = u"Nome del Negozio"_s, .keyboardType = KeyboardType::name, .validator = present()}, this);
    m_name->setObjectName(u"storeNameField"_s);
    m_address = new KorvanTextField(
        {.label = u"Indirizzo"_s, .keyboardType = KeyboardType::streetAddress, .validator = present()}, this);
    m_address->setObjectName(u"storeAddressField"_s);
    // CAP, Comune and Prov. have no validator, so a store can be saved with any of them empty; CAP
    // and Prov. are limited only in length.
    m_zip = new KorvanTextField({.label = u"CAP"_s, .keyboardType = KeyboardType::number, .maxLength = 5}, this);
    m_zip->setObjectName(u"storeZipField"_s);
    m_city = new KorvanTextField({.label = u"Comune"_s, .keyboardType = KeyboardType::name}, this);
    m_city->setObjectName(u"storeCityField"_s);
    m_province = new KorvanTextField({.label = u"Prov."_s,
                                      .onSubmitted = [this](const QString &) { submit(); },
                                      .maxLength = 2,
                                      .inputFormatters = {[](const QString &text) { return text.toUpper(); }},
                                      .capitalization = TextCapitalization::characters},
                                     this);
    m_province->setObjectName(u"storeProvinceField"_s);
    column->addWidget(m_name);
    column->addWidget(m_address);
    // The three locality fields sit in a widget of their own, so their grid can be replaced
    // without touching the rest of the column.
    m_locality = new QWidget(this);
    column->addWidget(m_locality);
    // The fields are in no layout until this call. The first resize then switches to another
    // arrangement if the real width asks for it.
    arrangeLocality(LocalityLayout::oneRow);
    QPushButton *button = submitButton(this, column, u"Salva Negozio"_s, u"saveStoreButton"_s);
    connect(button, &QPushButton::clicked, this, [this] { submit(); });
}

// Both thresholds are inclusive: 600 gives one row, 599 and 260 give two rows, 259 stacks the
// fields.
StoreOnboardingForm::LocalityLayout StoreOnboardingForm::localityLayoutFor(int availableWidth)
{
    if (availableWidth >= kOneRowWidth)
        return LocalityLayout::oneRow;
    return availableWidth >= kTwoRowsWidth ? LocalityLayout::twoRows : LocalityLayout::stacked;
}

// At least 600 wide the three share a row 2 : 5 : 2; narrower, Comune has a line of its own above CAP and
// Prov. at 3 : 2; narrower still, each has its own line. Fields of a row line up at the top, as those with a
// counter under them are taller.
void StoreOnboardingForm::arrangeLocality(LocalityLayout layout)
{
    // Resizing calls this again and again, so the grid is rebuilt only when the arrangement really
    // changes. The member starts out empty, which matches no layout, so the call from the
    // constructor gets through.
    if (m_localityLayout == layout)
        return;
    m_localityLayout = layout;
    // A widget accepts a new layout only once its old one is gone. Deleting a layout leaves its
    // widgets alive, so the fields keep their text while they move to the new grid, and the old
    // column stretches disappear with the old grid.
    delete m_locality->layout();
    auto *grid = new QGridLayout(m_locality);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    const auto place = [grid](KorvanTextField *field, int row, int column, int columnSpan = 1) {
        grid->addWidget(field, row, column, 1, columnSpan, Qt::AlignTop);
    };
    switch (layout) {
    case LocalityLayout::oneRow:
        place(m_zip, 0, 0);
        place(m_city, 0, 1);
        place(m_province, 0, 2);
        grid->setColumnStretch(0, 2);
        grid->setColumnStretch(1, 5);
        grid->setColumnStretch(2, 2);
        break;
    case LocalityLayout::twoRows:
        // Comune spans both columns, so the 3 : 2 stretch below divides only the row of CAP and
        // Prov.
        place(m_city, 0, 0, 2);
        place(m_zip, 1, 0);
        place(m_province, 1, 1);
        grid->setColumnStretch(0, 3);
        grid->setColumnStretch(1, 2);
        break;
    case LocalityLayout::stacked:
        place(m_city, 0, 0);
        place(m_zip, 1, 0);
        place(m_province, 2, 0);
        break;
    }
}

void StoreOnboardingForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The thresholds apply to the width inside the margins. With 32 on each side, a form 664 wide
    // leaves exactly 600 and gets one row, while 663 leaves 599 and gets two; below 324 the fields
    // are stacked.
    const QMargins margins = layout()->contentsMargins();
    arrangeLocality(localityLayoutFor(width() - margins.left() - margins.right()));
}

// Only the name and the address can hold the save back. The locality fields go into the model as
// they are, empty ones included.
void StoreOnboardingForm::submit()
{
    if (!validateFields({m_name, m_address}))
        return;
    StoreModel store;
    store.name = m_name->text().trimmed();
    store.address = m_address->text().trimmed();
    store.city = m_city->text().trimmed();
    store.zipCode = m_zip->text().trimmed();
    // Upper-cased here as well, so the saved value does not depend on the field's formatter having
    // run: "mi" is stored as "MI".
    store.province = m_province->text().trimmed().toUpper();
    store.isActive = true;
    launch(m_cubit->saveStore(store));
}

StaffOnboardingForm::StaffOnboardingForm(std::shared_ptr<OnboardingCubit> cubit, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit))
{
    QVBoxLayout *column = formColumn(this, u"Il tuo Profilo 👤"_s,
                                     u"Ultimo step! Crea il tuo profilo operativo per iniziare a usare KORVAN."_s);
    m_name = new KorvanTextField(requiredName(u"Nome"_s), this);
    m_name->setObjectName(u"staffNameField"_s);
    m_email = new KorvanTextField(
        {.label = u"Email"_s, .keyboardType = KeyboardType::emailAddress, .capitalization = TextCapitalization::none},
        this);
    m_email->setObjectName(u"staffEmailField"_s);
    const std::optional<supabase::User> &user = m_cubit->session()->state().user;
    // The address of the signed-in user is only a starting value, read once when the form is
    // built. The user may change or clear it, and without a user the field starts empty.
    m_email->setText(user ? user->email : QString());
    m_jobTitle = new KorvanTextField({.label = u"Etichetta Ruolo (es. Titolare, Manager)"_s,
                                      .onSubmitted = [this](const QString &) { submit(); },
                                      .capitalization = TextCapitalization::words},
                                     this);
    m_jobTitle->setObjectName(u"staffJobTitleField"_s);
    column->addWidget(m_name);
    column->addWidget(m_email);
    column->addWidget(m_jobTitle);
    QPushButton *button = submitButton(this, column, u"Entra in KORVAN"_s, u"saveStaffButton"_s);
    // This style sheet belongs to this button alone; the submit buttons of the other two forms
    // keep the application's look.
    button->setStyleSheet(
        u"QPushButton { background: black; color: white; font-weight: bold; border-radius: 12px; }"_s);
    connect(button, &QPushButton::clicked, this, [this] { submit(); });
}

// The name is the only required field; email and job title may be empty. The new member is active
// but not yet marked as joined, and has no phone number, as the form does not ask for one.
void StaffOnboardingForm::submit()
{
    if (!validateFields({m_name}))
        return;
    StaffMemberModel member;
    member.name = m_name->text().trimmed();
    member.email = m_email->text().trimmed();
    member.jobTitle = m_jobTitle->text().trimmed();
    member.phoneNumber = QString();
    member.isActive = true;
    member.hasJoined = false;
    launch(m_cubit->saveStaff(member));
}

} // namespace korvan
