/*
 * Collects the data of a repair centre in five text fields and returns it as one value. The save
 * button goes through save(), which accepts the dialog only when the two required fields validate.
 * ask() runs the dialog and reads answer() afterwards, while the fields still exist.
 */
#include "features/tickets/ui/quick_provider_dialog.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/korvan_text_field.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kProvinceLength = 2;

// Creates a field owned by the given parent and names it, so it can be found by object name. It
// joins no layout here; the constructor places the fields once all of them exist.
KorvanTextField *addField(QWidget *parent, const QString &objectName, KorvanTextFieldOptions options)
{
    auto *field = new KorvanTextField(std::move(options), parent);
    field->setObjectName(objectName);
    return field;
}

} // namespace

QuickProviderDialog::QuickProviderDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"quickProviderDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*this, u"Nuovo Centro Riparazioni"_s, DialogClose::none,
                                           DialogTitleIcon{.icon = KorvanIcon::addBusiness,
                                                           .colour = KorvanThemeContext::of(this).accent(),
                                                           .badge = true});
    m_name = addField(this, u"centreName"_s,
                      {.label = u"Nome Laboratorio *"_s,
                       .prefixIcon = KorvanIcon::storefront,
                       .autofocus = true,
                       .validator = requiredValidator(),
                       .hint = u"Es: riparazionismartphone.it / Laboratorio Centrale"_s});
    m_address = addField(this, u"centreAddress"_s,
                         {.label = u"Indirizzo Spedizione *"_s,
                          .prefixIcon = KorvanIcon::locationOn,
                          .keyboardType = KeyboardType::streetAddress,
                          .validator = requiredValidator(),
                          .hint = u"Es: Via Roma 15"_s});
    m_city = addField(this, u"centreCity"_s, {.label = u"Città"_s, .hint = u"Es: Milano"_s});
    m_zipCode =
        addField(this, u"centreZip"_s, {.label = u"CAP"_s, .keyboardType = KeyboardType::number, .hint = u"20100"_s});
    m_province =
        addField(this, u"centreProvince"_s,
                 {.label = u"Prov."_s,
                  // Cut by a formatter rather than a length limit, which would show a counter.
                  .inputFormatters = {[](const QString &text) { return text.toUpper().left(kProvinceLength); }},
                  .capitalization = TextCapitalization::characters,
                  .hint = u"MI"_s});
    column->addWidget(m_name);
    column->addWidget(m_address);
    auto *place = new QHBoxLayout;
    // Stretch factors 2, 1 and 1 give the city about half of the row and the postal code and
    // province about a quarter each.
    place->addWidget(m_city, 2);
    place->addWidget(m_zipCode, 1);
    place->addWidget(m_province, 1);
    column->addLayout(place);
    const DialogButtons buttons = addDialogButtons(*this, *column, u"Salva e Seleziona"_s);
    buttons.action->setObjectName(u"saveCentre"_s);
    setButtonTextIcon(*buttons.action, KorvanIcon::check);
    // Connected to save() rather than accept(), so that a missing name or address keeps the dialog
    // open.
    connect(buttons.action, &QPushButton::clicked, this, &QuickProviderDialog::save);
}

// Builds the value afresh from the fields at each call, so it can be read at any time, but nothing
// is validated here: only the path through save() makes sure that the required fields passed.
QuickRepairCenter QuickProviderDialog::answer() const
{
    return QuickRepairCenter{.address = m_address->text().trimmed(),
                             .city = m_city->text().trimmed(),
                             .name = m_name->text().trimmed(),
                             .province = m_province->text().trimmed().toUpper(),
                             .zipCode = m_zipCode->text().trimmed()};
}

void QuickProviderDialog::save()
{
    // Both validators run before the results are combined. Writing the calls inside the && would
    // skip the address whenever the name fails, and the user would learn of the second problem
    // only after mending the first.
    const bool nameValid = m_name->validate();
    const bool addressValid = m_address->validate();
    if (nameValid && addressValid)
        accept();
}

std::optional<QuickRepairCenter> QuickProviderDialog::ask(QWidget *parent)
{
    OwnedDialog<QuickProviderDialog> dialog(parent);
    if (!dialog.run())
        return std::nullopt;
    return dialog->answer();
}

} // namespace korvan
