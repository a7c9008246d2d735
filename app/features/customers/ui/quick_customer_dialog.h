#pragma once

#include "features/customers/models/customer_model.h"
#include "features/customers/ui/customer_fields_form.h"

#include <QDialog>

#include <memory>

class QPushButton;

namespace korvan {

class CustomerFormCubit;
class CustomerKindChips;

// "Nuovo Cliente Rapido": a customer created on the spot from the picker, starting from the text that
// was searched. Closes accepted with the stored customer, or rejected when cancelled or refused.
class QuickCustomerDialog final : public QDialog
{
    Q_OBJECT
public:
    QuickCustomerDialog(const QString &initialQuery, std::shared_ptr<CustomerFormCubit> form,
                        QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<CustomerModel> &created() const { return m_created; }

    [[nodiscard]] KorvanTextField *nameField() const { return m_fields->nameField(); }
    [[nodiscard]] KorvanTextField *phoneField() const { return m_fields->phoneField(); }
    [[nodiscard]] KorvanTextField *alternativeField() const { return m_fields->alternativeField(); }
    [[nodiscard]] KorvanTextField *emailField() const { return m_fields->emailField(); }
    [[nodiscard]] KorvanTextField *fiscalCodeField() const { return m_fields->fiscalCodeField(); }
    [[nodiscard]] KorvanTextField *noteField() const { return m_fields->noteField(); }
    [[nodiscard]] CustomerKindChips *kindChips() const { return m_fields->kindChips(); }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }

Q_SIGNALS:
    void customerCreated(const korvan::CustomerModel &customer);

private:
    void save();
    void finish(std::optional<CustomerModel> stored);

    std::shared_ptr<CustomerFormCubit> m_form;
    std::optional<CustomerModel> m_created;
    bool m_saving = false;
    CustomerFieldsForm *m_fields = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace korvan
