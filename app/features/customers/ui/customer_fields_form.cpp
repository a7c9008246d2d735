/*
 * Lays out the inputs of one customer over a form holder it doesn't own. The kind chips are wired
 * both ways by hand, a click going to the holder and a change of the holder back to the chips,
 * while the text fields are bound to members of CustomerModel through m_builder, which carries
 * their text over on flush().
 */
#include "features/customers/ui/customer_fields_form.h"

#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/ui/customer_kind_chips.h"

#include <QFrame>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

KorvanTextFieldOptions fiscalCodeFieldOptions(QString label)
{
    // Being static, it can be used by the lambda without a capture, after this function has
    // returned. "IT 0123-45" becomes "IT012345".
    static const QRegularExpression refused(u"[^A-Za-z0-9]"_s);
    return {.label = std::move(label),
            .prefixIcon = KorvanIcon::person,
            .inputFormatters = {[](const QString &text) { return QString(text).remove(refused); }},
            .capitalization = TextCapitalization::characters,
            .autocorrect = false};
}

CustomerFieldsForm::CustomerFieldsForm(CustomerFormCubit &holder, CustomerFieldOptions options, QWidget *parent)
    : QWidget(parent), m_builder(holder, *this, FieldSync::onSave)
{
    m_builder.column()->setContentsMargins(0, 0, 0, 0);
    m_kind = new CustomerKindChips(holder.state().value.isBusiness, this);
    // The holder came by reference and may go before this widget does; the guarded pointer then
    // makes a late signal do nothing.
    const QPointer<CustomerFormCubit> form = &holder;
    connect(m_kind, &CustomerKindChips::businessChanged, this, [form](bool business) {
        if (form)
            form->set(&CustomerModel::isBusiness, business);
    });
    // m_kind is the context, so the connection ends with it and the plain chips pointer can't
    // dangle.
    connect(&holder, &StateHolder::changed, m_kind, [form, chips = m_kind] {
        if (form)
            chips->setBusiness(form->state().value.isBusiness);
    });
    m_builder.add(m_kind);
    if (options.dividerUnderKind) {
        auto *divider = new QFrame(this);
        divider->setObjectName(u"customerKindDivider"_s);
        divider->setFrameShape(QFrame::HLine);
        m_builder.add(divider);
    }
    m_name = m_builder.text(&CustomerModel::name, std::move(options.name));
    m_phone = m_builder.text(&CustomerModel::phoneNumber, std::move(options.phone));
    m_alternative = m_builder.text(&CustomerModel::alternativePhoneNumber, std::move(options.alternative));
    m_email = m_builder.text(&CustomerModel::email, std::move(options.email));
    m_fiscalCode = m_builder.text(&CustomerModel::fiscalCode, std::move(options.fiscalCode));
    m_note = m_builder.text(&CustomerModel::note, std::move(options.note));
}

} // namespace korvan
