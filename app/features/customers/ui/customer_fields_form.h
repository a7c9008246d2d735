#pragma once

#include "core/widgets/forms/record_form_builder.h"
#include "core/widgets/korvan_text_field.h"
#include "features/customers/models/customer_model.h"

#include <QWidget>

namespace korvan {

class CustomerFormCubit;
class CustomerKindChips;

// How each text field of a customer reads: the full form and the quick dialog label them apart.
struct CustomerFieldOptions
{
    KorvanTextFieldOptions name;
    KorvanTextFieldOptions phone;
    KorvanTextFieldOptions alternative;
    KorvanTextFieldOptions email;
    KorvanTextFieldOptions fiscalCode;
    KorvanTextFieldOptions note;
    // A divider ("customerKindDivider") between the kind chips and the fields, on the full form.
    bool dividerUnderKind = false;
};

// A fiscal code or VAT number field: letters shown in capitals, no autocorrection, and nothing but
// the letters a to z and the digits kept as typed.
[[nodiscard]] KorvanTextFieldOptions fiscalCodeFieldOptions(QString label);

// The private or business chips and the text fields of a customer, over a customer form holder. A chip
// edits the holder at once; each text field takes the customer's value once, while it is empty, and its
// text reaches the holder, without surrounding blanks, on flush() just before a save.
class CustomerFieldsForm final : public QWidget
{
    Q_OBJECT
public:
    CustomerFieldsForm(CustomerFormCubit &holder, CustomerFieldOptions options, QWidget *parent = nullptr);

    void flush() { m_builder.flush(); }

    [[nodiscard]] CustomerKindChips *kindChips() const { return m_kind; }
    [[nodiscard]] KorvanTextField *nameField() const { return m_name; }
    [[nodiscard]] KorvanTextField *phoneField() const { return m_phone; }
    [[nodiscard]] KorvanTextField *alternativeField() const { return m_alternative; }
    [[nodiscard]] KorvanTextField *emailField() const { return m_email; }
    [[nodiscard]] KorvanTextField *fiscalCodeField() const { return m_fiscalCode; }
    [[nodiscard]] KorvanTextField *noteField() const { return m_note; }

private:
    RecordFormBuilder<CustomerModel> m_builder;
    CustomerKindChips *m_kind = nullptr;
    KorvanTextField *m_name = nullptr;
    KorvanTextField *m_phone = nullptr;
    KorvanTextField *m_alternative = nullptr;
    KorvanTextField *m_email = nullptr;
    KorvanTextField *m_fiscalCode = nullptr;
    KorvanTextField *m_note = nullptr;
};

} // namespace korvan
