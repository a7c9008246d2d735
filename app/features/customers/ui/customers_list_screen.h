#pragma once

#include "core/widgets/record_table_model.h"
#include "features/customers/models/customer_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace korvan {

class CustomersListCubit;
class PageAppBar;

// "Anagrafica Clienti": the company's active customers, searched by name or phone; a click on a row opens
// the customer's details, its edit button (or F2 on the current row) the form, "NUOVO" a new customer.
// Rows are painted, not built: a register of 10,000 customers costs the rows in view.
class CustomersListScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> create;
        std::function<void(const CustomerModel &)> open;
        // Opens the form on the customer over the register and calls back once it closed, however it closed.
        std::function<void(QWidget *page, const CustomerModel &, std::function<void()>)> edit;
        // Without it the page bar has no back arrow.
        std::function<void()> back;
    };

    CustomersListScreen(std::shared_ptr<CustomersListCubit> cubit, bool hasCompany, Actions actions,
                        QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QListView *list() const { return m_list; }
    // The notice of an empty list, with its people icon; the text within it.
    [[nodiscard]] QWidget *emptyNotice() const { return m_empty; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_emptyText; }
    // Shown in place of the list while the first rows load.
    [[nodiscard]] QWidget *loadingIndicator() const { return m_loading; }
    [[nodiscard]] QPushButton *newButton() const { return m_new; }

    // A row's line of contacts and documents as read without its icons (by the accessibility tools).
    [[nodiscard]] static QString subtitle(const CustomerModel &customer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void open(const QModelIndex &index);
    void edit(CustomerModel customer);

    std::shared_ptr<CustomersListCubit> m_cubit;
    bool m_hasCompany = false;
    Actions m_actions;
    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    RecordTableModel<CustomerModel> *m_rows = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
    QPushButton *m_new = nullptr;
};

} // namespace korvan
