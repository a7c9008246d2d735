/*
 * Edits one provider location in a modal form and hands it back through result(). The constructor
 * fills the fields from the given location, or leaves them at the model's defaults for a new one.
 * "Conferma" validates, builds a fresh location from the fields, stores it in m_result and
 * accepts; "Annulla" rejects and leaves m_result empty. The given location is never altered, and
 * result() hides QDialog's integer of the same name, so callers get the location from it.
 */
#include "features/master_data/providers/ui/provider_location_dialog.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/validators.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Options for a field that must be filled. The validator only takes effect for fields that confirm
// passes to validateFields, so a new required field has to be added there too.
KorvanTextFieldOptions required(const QString &label, KeyboardType keyboard = KeyboardType::text)
{
    return {.label = label, .keyboardType = keyboard, .validator = requiredValidator(u"Obbligatorio"_s)};
}

} // namespace

ProviderLocationDialog::ProviderLocationDialog(std::optional<ProviderLocationModel> location, QWidget *parent)
    : QDialog(parent), m_given(std::move(location))
{
    setObjectName(u"providerLocationDialog"_s);
    buildLayout();
}

void ProviderLocationDialog::buildLayout()
{
    QVBoxLayout *column = buildDialogFrame(*this, m_given ? u"Modifica Sede"_s : u"Aggiungi Sede/Laboratorio"_s);
    const auto field = [this](const char *name, KorvanTextFieldOptions options, const QString &text) {
        auto *made = new KorvanTextField(std::move(options), this);
        made->setObjectName(QString::fromLatin1(name));
        made->setText(text);
        return made;
    };
    // Without a given location the model's defaults fill the form, so adding and editing share the
    // code below.
    const ProviderLocationModel shown = m_given.value_or(ProviderLocationModel{});
    m_name = field("locationNameField", required(u"Nome Sede (es. Laboratorio Sud) *"_s), shown.name);
    m_address = field("locationAddressField", required(u"Indirizzo *"_s, KeyboardType::streetAddress), shown.address);
    m_city = field("locationCityField", required(u"Città *"_s), shown.city);
    // Optional, so it has no validator; two characters at most, turned to capitals: "mi" becomes
    // "MI".
    KorvanTextFieldOptions province{.label = u"Prov."_s,
                                    .maxLength = 2,
                                    .inputFormatters = {[](const QString &text) { return text.toUpper(); }},
                                    .capitalization = TextCapitalization::characters};
    m_province = field("locationProvinceField", std::move(province), shown.province);
    m_zip = field("locationZipField", required(u"CAP *"_s, KeyboardType::number), shown.zipCode);
    m_contact = field("locationContactField", {.label = u"Referente (opzionale)"_s, .keyboardType = KeyboardType::name},
                      shown.contactPerson.value_or(QString()));
    m_main = new QCheckBox(u"Sede Principale"_s, this);
    m_main->setObjectName(u"locationMainSwitch"_s);
    m_main->setChecked(shown.isMain);

    column->addWidget(m_name);
    column->addWidget(m_address);
    auto *place = new QHBoxLayout;
    // Top alignment keeps city and province starting on the same line when one of them is taller
    // than the other.
    place->addWidget(m_city, 2, Qt::AlignTop);
    place->addWidget(m_province, 1, Qt::AlignTop);
    column->addLayout(place);
    column->addWidget(m_zip);
    column->addWidget(m_contact);
    column->addWidget(m_main);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Annulla"_s, this);
    m_cancel->setObjectName(u"locationCancelButton"_s);
    m_confirm = new QPushButton(u"Conferma"_s, this);
    m_confirm->setObjectName(u"locationConfirmButton"_s);
    // Enter in the dialog presses "Conferma", and so goes through the same validation.
    m_confirm->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    setMinimumWidth(420);
}

// Turns the fields into m_result and closes the dialog; when a required field fails, the dialog
// stays open and m_result is untouched.
void ProviderLocationDialog::confirm()
{
    if (!validateFields({m_name, m_address, m_city, m_zip}))
        return;
    // Starts from the model's defaults, not from a copy of m_given, so anything the form has no
    // field for must be carried over by hand, as the three ids are. For a new location they keep
    // their defaults.
    ProviderLocationModel made;
    if (m_given) {
        made.id = m_given->id;
        made.providerId = m_given->providerId;
        made.companyId = m_given->companyId;
    }
    made.name = m_name->text().trimmed();
    made.address = m_address->text().trimmed();
    made.city = m_city->text().trimmed();
    made.zipCode = m_zip->text().trimmed();
    // Capitals are applied again here, so the stored province does not depend on the field's
    // formatter.
    made.province = m_province->text().trimmed().toUpper();
    const QString contact = m_contact->text().trimmed();
    // An emptied field clears the contact rather than storing a blank one.
    made.contactPerson = contact.isEmpty() ? std::nullopt : std::optional(contact);
    // Marks this location only; the provider's other locations are not known here, so a single
    // main one cannot be ensured at this point.
    made.isMain = m_main->isChecked();
    // Set before accept(), whose signals may lead a listener straight to result().
    m_result = std::move(made);
    accept();
}

} // namespace korvan
