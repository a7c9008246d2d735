/*
 * Creates a customer from a short form and hands the stored record back. The constructor lays out
 * the fields and ties the button to save, which gathers the trimmed texts and starts an
 * asynchronous creation on the form cubit. Its result arrives in finish, which closes the dialog
 * one way or the other. m_saving spans the time between the two, so a second click cannot start a
 * second creation.
 */
#include "core/widgets/shared_forms/customer_section/quick_customer_dialog.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/shared_forms/customer_section/customer_fields.h"
#include "core/widgets/shared_forms/customer_section/customer_kind_chips.h"
#include "features/customers/blocs/customer_form_cubit.h"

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
    m_kind = new CustomerKindChips(false, this);
    column->addWidget(m_kind);
    // Appends to the column as it creates, so the order of the calls below is the order on screen.
    const auto field = [this, column](KorvanTextFieldOptions options) {
        auto *text = new KorvanTextField(std::move(options), this);
        column->addWidget(text);
        return text;
    };
    m_name = field({.label = u"Nome / Ragione Sociale *"_s, .autofocus = true, .keyboardType = KeyboardType::name});
    m_name->setText(initialQuery.trimmed());
    m_phone = field({.label = u"Telefono Principale"_s, .keyboardType = KeyboardType::phone});
    m_alternative = field({.label = u"Recapito Alternativo (opzionale)"_s, .keyboardType = KeyboardType::phone});
    m_email = field({.label = u"Email"_s, .keyboardType = KeyboardType::emailAddress});
    m_fiscalCode = field(fiscalCodeFieldOptions(u"Codice Fiscale / Partita IVA"_s));
    m_note = field({.label = u"Note rapide"_s, .keyboardType = KeyboardType::multiline, .minLines = 2, .maxLines = 2});

    const DialogButtons buttons = addDialogButtons(*this, *column, kSave);
    m_save = buttons.action;
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
}

void QuickCustomerDialog::save()
{
    // A name of blanks only counts as typed; an empty one creates nothing.
    if (m_saving || m_name->text().isEmpty())
        return;
    m_saving = true;
    setButtonBusy(m_save, kSave, true);
    // The fiscal code field keeps the case as typed, so capitals are made here: "rssmra80" is
    // passed on as "RSSMRA80".
    const CustomerFields fields{.name = m_name->text().trimmed(),
                                .phoneNumber = m_phone->text().trimmed(),
                                .alternativePhoneNumber = m_alternative->text().trimmed(),
                                .email = m_email->text().trimmed(),
                                .note = m_note->text().trimmed(),
                                .isBusiness = m_kind->isBusiness(),
                                .fiscalCode = m_fiscalCode->text().trimmed().toUpper()};
    // The dialog is the context of the connection: if it is destroyed before the task ends, finish
    // is not called.
    QCoro::connect(m_form->quickCreateCustomer(fields), this,
                   [this](std::optional<CustomerModel> stored) { finish(std::move(stored)); });
}

// An empty result closes the dialog as rejected, without the signal. On success m_created is set
// before the signal and the signal goes out before accept, so a directly connected slot can
// already read created() while the dialog has yet to close.
void QuickCustomerDialog::finish(std::optional<CustomerModel> stored)
{
    m_saving = false;
    setButtonBusy(m_save, kSave, false);
    m_created = std::move(stored);
    if (!m_created) {
        reject();
        return;
    }
    Q_EMIT customerCreated(*m_created);
    accept();
}

} // namespace korvan
