#pragma once

#include "features/customer_orders/models/customer_order_model.h"

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace korvan {

// What the banner's buttons ask of the order form.
struct CheckoutBannerActions
{
    std::function<void()> printLabel;
    std::function<void()> deliver;
    std::function<void()> contact;
    std::function<void()> cancelOrder;
};

// The values the till needs, as typed: a typed amount above 0 wins over the stored one, a typed code over
// the stored code.
struct CheckoutFigures
{
    double price = 0;
    double deposit = 0;
    QString code;

    [[nodiscard]] static CheckoutFigures of(const CustomerOrderModel &order, double typedPrice, double typedDeposit,
                                            const QString &typedCode);
    [[nodiscard]] double remaining() const { return price - deposit > 0 ? price - deposit : 0; }
};

// Above the cards of an arrived or delivered order: what to ring up at the till and the hand-over.
class OrderCheckoutBanner final : public QFrame
{
    Q_OBJECT
public:
    explicit OrderCheckoutBanner(CheckoutBannerActions actions, QWidget *parent = nullptr);

    void present(const CustomerOrderModel &order, const CheckoutFigures &figures);

    [[nodiscard]] QLabel *title() const { return m_title; }
    [[nodiscard]] QLabel *titleIcon() const { return m_titleIcon; }
    [[nodiscard]] QLabel *amountHeading() const { return m_amountHeading; }
    [[nodiscard]] QLabel *amountValue() const { return m_amountValue; }
    [[nodiscard]] QLabel *codeValue() const { return m_codeValue; }
    [[nodiscard]] QPushButton *deliverButton() const { return m_deliver; }
    [[nodiscard]] QPushButton *contactButton() const { return m_contact; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *labelButton() const { return m_label; }

private:
    CheckoutBannerActions m_actions;
    QLabel *m_titleIcon = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_label = nullptr;
    QLabel *m_customer = nullptr;
    QLabel *m_codeValue = nullptr;
    QToolButton *m_copy = nullptr;
    QLabel *m_amountHeading = nullptr;
    QLabel *m_amountValue = nullptr;
    QWidget *m_buttons = nullptr;
    QPushButton *m_deliver = nullptr;
    QPushButton *m_contact = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace korvan
