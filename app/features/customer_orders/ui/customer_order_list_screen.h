#pragma once

#include "core/widgets/record_table_model.h"
#include "features/customer_orders/blocs/customer_order_list_cubit.h"
#include "features/customer_orders/ui/order_screen_services.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace korvan {

class FlowLayout;
class OrderCardDelegate;

// "Ordini Clienti": the company's orders newest first, narrowed by quick status, store, dates, tags and
// text, drawn as cards; the status of an order changed from its card, the arrival sheet, labels, and "Nuovo Ordine".
class CustomerOrderListScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        // Asks who takes the order, in a picker over the page that goes with it, and opens the new order's form.
        std::function<void(QWidget *page)> newOrder;
        std::function<void(const CustomerOrderModel &)> openOrder;
        // The arrival's sheet over the page, which goes with it.
        std::function<void(QWidget *page, const CustomerOrderModel &)> markArrived;
    };

    CustomerOrderListScreen(std::shared_ptr<CustomerOrderListCubit> cubit, OrderScreenServices services,
                            Actions actions, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QPushButton *dateButton() const { return m_date; }
    [[nodiscard]] QToolButton *clearDateButton() const { return m_clearDate; }
    [[nodiscard]] QComboBox *storeChoice() const { return m_store; }
    [[nodiscard]] QPushButton *resetButton() const { return m_reset; }
    [[nodiscard]] QPushButton *quickFilterChip(CustomerOrderQuickFilter filter) const;
    [[nodiscard]] QWidget *tagRow() const { return m_tagRow; }
    [[nodiscard]] QPushButton *newOrderButton() const { return m_new; }
    [[nodiscard]] QLabel *bodyMessage() const { return m_message; }
    [[nodiscard]] QListView *list() const { return m_list; }
    [[nodiscard]] OrderCardDelegate *cardDelegate() const { return m_cards; }
    [[nodiscard]] const CustomerOrderModel &orderAt(int row) const;

    // The card's status menu: arrived on an order not yet arrived opens the sheet instead of writing.
    void changeStatus(const CustomerOrderModel &order, CustomerOrderStatus status);
    // The menu of a card's status pill at `at`, on the screen; and the same with the card's other actions,
    // for the keys and the right button.
    QMenu *openStatusMenu(const QModelIndex &index, QPoint at);
    QMenu *openActionsMenu(const QModelIndex &index, QPoint at);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFilters();
    QListView *buildList(QWidget *parent);
    void render();
    void renderTags();
    void pickDateRange();
    void openOrder(const QModelIndex &index);
    void markArrived(const QModelIndex &index);
    void markArrived(CustomerOrderModel order);
    void printLabel(const QModelIndex &index);
    QMenu *statusMenu(const QModelIndex &index);

    std::shared_ptr<CustomerOrderListCubit> m_cubit;
    OrderScreenServices m_services;
    Actions m_actions;
    CustomerOrderListState m_shown;
    QLineEdit *m_search = nullptr;
    QPushButton *m_date = nullptr;
    QToolButton *m_clearDate = nullptr;
    QComboBox *m_store = nullptr;
    QPushButton *m_reset = nullptr;
    std::vector<std::pair<CustomerOrderQuickFilter, QPushButton *>> m_quickChips;
    QWidget *m_tagRow = nullptr;
    FlowLayout *m_tagFlow = nullptr;
    QStackedLayout *m_pages = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_message = nullptr;
    QListView *m_list = nullptr;
    RecordTableModel<CustomerOrderModel> *m_rows = nullptr;
    OrderCardDelegate *m_cards = nullptr;
    QPushButton *m_new = nullptr;
};

} // namespace korvan
