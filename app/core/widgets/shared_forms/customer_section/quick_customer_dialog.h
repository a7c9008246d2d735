/*
 * Offers two ways to receive the new customer: the customerCreated signal, or created() once the
 * dialog has closed. The form cubit is shared with the caller, while the widgets belong to the
 * dialog through their Qt parent. The accessors hand out these widgets without passing on
 * ownership.
 */
#pragma once

#include "features/customers/models/customer_model.h"

#include <QDialog>

#include <memory>

class QPushButton;

namespace korvan {

class CustomerFormCubit;
class CustomerKindChips;
class KorvanTextField;

// "Nuovo Cliente Rapido": a customer created on the spot from the picker, starting from the text that
// was searched. Closes accepted with the stored customer, or rejected when cancelled or refused.
class QuickCustomerDialog final : public QDialog
{
    Q_OBJECT
public:
    QuickCustomerDialog(const QString &initialQuery, std::shared_ptr<CustomerFormCubit> form,
                        QWidget *parent = nullptr);

    // Empty until a creation succeeds, and still empty after a cancelled or refused one.
    [[nodiscard]] const std::optional<CustomerModel> &created() const { return m_created; }

    // Set in the constructor, these pointers are valid for as long as the dialog lives.
    [[nodiscard]] KorvanTextField *nameField() const { return m_name; }
    [[nodiscard]] KorvanTextField *phoneField() const { return m_phone; }
    [[nodiscard]] KorvanTextField *alternativeField() const { return m_alternative; }
    [[nodiscard]] KorvanTextField *emailField() const { return m_email; }
    [[nodiscard]] KorvanTextField *fiscalCodeField() const { return m_fiscalCode; }
    [[nodiscard]] KorvanTextField *noteField() const { return m_note; }
    [[nodiscard]] CustomerKindChips *kindChips() const { return m_kind; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }

Q_SIGNALS:
    void customerCreated(const korvan::CustomerModel &customer);

private:
    void save();
    void finish(std::optional<CustomerModel> stored);

    std::shared_ptr<CustomerFormCubit> m_form;
    std::optional<CustomerModel> m_created;
    // True from the start of save until finish; save returns early while it is set.
    bool m_saving = false;
    CustomerKindChips *m_kind = nullptr;
    KorvanTextField *m_name = nullptr;
    KorvanTextField *m_phone = nullptr;
    KorvanTextField *m_alternative = nullptr;
    KorvanTextField *m_email = nullptr;
    KorvanTextField *m_fiscalCode = nullptr;
    KorvanTextField *m_note = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace korvan
