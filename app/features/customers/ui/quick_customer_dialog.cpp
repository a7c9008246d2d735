/*
 * Collects a new customer's fields in a dialog, has the cubit create it and hands back what was
 * stored. save() starts the creation without waiting for it; finish() takes the result, frees the
 * button and closes the dialog. m_saving is set between the two, so a second click meanwhile
 * creates no second customer.
 */
#include "features/customers/ui/quick_customer_dialog.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/progress_spinner.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/ui/customer_fields_form.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSave = u"Salva e Usa"_s;

} // namespace

QuickCustomerDialog::QuickCustomerDialog(const QString &initialQuery, std::shared_ptr<CustomerFormCubit> form,
                                         QWidget *parent)
    : QDialog(parent), m_form(std::move(form))
{
    setObjectName(u"quickCustomerDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*this, u"Nuovo Cliente Rapido"_s);
    m_fields = new CustomerFieldsForm(
        *m_form,
        {.name = {.label = u"Nome / Ragione Sociale *"_s, .autofocus = true, .keyboardType = KeyboardType::name},
         .phone = {.label = u"Telefono Principale"_s, .keyboardType = KeyboardType::phone},
         .alternative = {.label = u"Recapito Alternativo (opzionale)"_s, .keyboardType = KeyboardType::phone},
         .email = {.label = u"Email"_s, .keyboardType = KeyboardType::emailAddress},
         .fiscalCode = fiscalCodeFieldOptions(u"Codice Fiscale / Partita IVA"_s),
         .note = {.label = u"Note rapide"_s, .keyboardType = KeyboardType::multiline, .minLines = 2, .maxLines = 2}},
        this);
    // A search for "  Rossi " starts the form with "Rossi"; a search of blanks leaves the name
    // empty, and save() then does nothing until one is typed.
    m_fields->nameField()->setText(initialQuery.trimmed());
    column->addWidget(m_fields);

    const DialogButtons buttons = addDialogButtons(*this, *column, kSave);
    m_save = buttons.action;
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
}

void QuickCustomerDialog::save()
{
    // A name of blanks only counts as typed; an empty one creates nothing.
    if (m_saving || m_fields->nameField()->text().isEmpty())
        return;
    m_saving = true;
    setButtonBusy(m_save, kSave, true);
    // The customer sent is read from the cubit and not from the fields, so the flush has to come
    // first.
    m_fields->flush();
    // Bound to this dialog: if it is destroyed before the answer, finish() is not called.
    QCoro::connect(m_form->quickCreateCustomer(m_form->state().value), this,
                   [this](std::optional<CustomerModel> stored) { finish(std::move(stored)); });
}

void QuickCustomerDialog::finish(std::optional<CustomerModel> stored)
{
    m_saving = false;
    setButtonBusy(m_save, kSave, false);
    m_created = std::move(stored);
    if (!m_created) {
        reject();
        return;
    }
    // m_created is already set, so a slot can read created(); the dialog has not been accepted
    // yet.
    Q_EMIT customerCreated(*m_created);
    accept();
}

} // namespace korvan
