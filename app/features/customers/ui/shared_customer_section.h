#pragma once

#include "core/time/clock.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "core/widgets/korvan_icons.h"
#include "features/customers/models/customer_model.h"
#include "features/customers/ui/quick_customer_dialog.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace korvan {

class CustomerFormCubit;
class CustomersListCubit;
class UrlLauncher;

// What the section needs from the program; the customers module gives the registry's own.
struct CustomerSectionServices
{
    std::shared_ptr<CustomersListCubit> customers;
    // A fresh form holder for each quick dialog.
    std::function<std::shared_ptr<CustomerFormCubit>()> newForm;
    // Opens the full customer form on the customer, over the section's page; the callback receives the customer it
    // stored, or none when the form was left without saving.
    std::function<void(QWidget *section, const CustomerModel &, std::function<void(std::optional<CustomerModel>)>)>
        editCustomer;
    std::shared_ptr<UrlLauncher> links;
    std::shared_ptr<Clock> clock = Clock::system();
};

// The customer of a form: the chosen one with shortcuts to write to them, a searchable picker of the
// register and a quick creation. It changes nothing of its host: every choice goes to onSelected.
class SharedCustomerSection final : public QWidget
{
    Q_OBJECT
public:
    SharedCustomerSection(CustomerSectionServices services, std::optional<CustomerModel> selected,
                          std::function<void(const CustomerModel &)> onSelected, QWidget *parent = nullptr);

    // The host hands back the customer it now holds.
    void setSelectedCustomer(std::optional<CustomerModel> selected);
    [[nodiscard]] bool hasSelection() const;

    PickerDialog *openPicker();
    QuickCustomerDialog *openQuickDialog(const QString &initialQuery);

    [[nodiscard]] QWidget *selectorBox() const { return m_box; }
    [[nodiscard]] QLabel *selectedLabel() const { return m_name; }
    [[nodiscard]] QToolButton *editButton() const { return m_edit; }
    [[nodiscard]] QWidget *contactBox() const { return m_contacts; }
    [[nodiscard]] PickerDialog *picker() const { return m_picker; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The button of a contact row: its glyph and tooltip by the kind of value, the link it opens (none for a value
    // only copied) and what it says when the value gives no link to open.
    struct ContactAction
    {
        KorvanIcon icon = KorvanIcon::person;
        QString tip;
        std::optional<QUrl> link;
        QString refused;
    };

    void showSelected();
    void rebuildContacts();
    void addContactRow(const QString &value, const QString &caption, const ContactAction &action,
                       const QString &copied);
    void choose(const CustomerModel &customer);

    CustomerSectionServices m_services;
    std::optional<CustomerModel> m_selected;
    std::function<void(const CustomerModel &)> m_onSelected;
    QWidget *m_box = nullptr;
    QLabel *m_name = nullptr;
    QToolButton *m_edit = nullptr;
    QWidget *m_contacts = nullptr;
    QVBoxLayout *m_contactRows = nullptr;
    QPointer<PickerDialog> m_picker;
    QPointer<QuickCustomerDialog> m_quick;
};

} // namespace korvan
