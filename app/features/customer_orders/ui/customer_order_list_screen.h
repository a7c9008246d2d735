#pragma once

#include "features/customer_orders/blocs/customer_order_list_cubit.h"
#include "features/customer_orders/ui/order_screen_services.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace korvan {

class CustomerOrderCard;
class FlowLayout;

// "Ordini Clienti": the company's orders newest first, narrowed by quick status, store, dates, tags and
// text; the status of an order changed from its card, the arrival sheet, labels, and "Nuovo Ordine".
class CustomerOrderListScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> newOrder;
        std::function<void(const CustomerOrderModel &)> openOrder;
        std::function<void(const CustomerOrderModel &)> markArrived;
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
    [[nodiscard]] std::vector<CustomerOrderCard *> cards() const;

    // The card's status menu: arrived on an order not yet arrived opens the sheet instead of writing.
    void changeStatus(const CustomerOrderModel &order, CustomerOrderStatus status);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildFilters();
    void render();
    void renderCards();
    void renderTags();
    void pickDateRange();
    void placeNewOrderButton();

    std::shared_ptr<CustomerOrderListCubit> m_cubit;
    OrderScreenServices m_services;
    Actions m_actions;
    CustomerOrderListState m_shown;
    QLabel *m_title = nullptr;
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
    QWidget *m_cardsHost = nullptr;
    QVBoxLayout *m_cardColumn = nullptr;
    QPushButton *m_new = nullptr;
};

} // namespace korvan
