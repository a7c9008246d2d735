#pragma once

#include "features/customer_orders/models/customer_order_model.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvan {

class MarkOrderArrivedCubit;

// The arrival of an ordered product: the cash-desk code and selling price, the automatic notice, then
// the outcome with "Riprova invio" for a failed notice and the label to print. The holder lives as long
// as the sheet.
class MarkOrderArrivedSheet final : public QDialog
{
    Q_OBJECT
public:
    using PrintLabel = std::function<void(QWidget *, const CustomerOrderModel &)>;

    MarkOrderArrivedSheet(std::shared_ptr<MarkOrderArrivedCubit> cubit, PrintLabel printLabel,
                          QWidget *parent = nullptr);
    ~MarkOrderArrivedSheet() override;

    [[nodiscard]] QLineEdit *codeField() const { return m_code; }
    [[nodiscard]] QLineEdit *priceField() const { return m_price; }
    [[nodiscard]] QLabel *priceError() const { return m_priceError; }
    [[nodiscard]] QLabel *summary() const { return m_summary; }
    [[nodiscard]] QCheckBox *noticeSwitch() const { return m_switch; }
    [[nodiscard]] QLabel *noticeText() const { return m_noticeText; }
    [[nodiscard]] QLabel *errorBox() const { return m_error; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QLabel *outcomeTitle() const { return m_outcomeTitle; }
    [[nodiscard]] QLabel *outcomeText() const { return m_outcomeText; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }
    [[nodiscard]] QPushButton *printButton() const { return m_print; }
    [[nodiscard]] bool showsOutcome() const;

    // Escape and the window's close button too: refused while the arrival or a notice is on its way, as the
    // sheet's own buttons are.
    void reject() override;

private:
    QWidget *buildEditing();
    QWidget *buildCompleted();
    void render();
    void renderSummary();
    void renderOutcome();
    void confirm();

    std::shared_ptr<MarkOrderArrivedCubit> m_cubit;
    PrintLabel m_printLabel;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_price = nullptr;
    QLabel *m_priceError = nullptr;
    QLabel *m_summary = nullptr;
    QCheckBox *m_switch = nullptr;
    QLabel *m_noticeText = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    QLabel *m_doneDetails = nullptr;
    QWidget *m_outcome = nullptr;
    QLabel *m_outcomeIcon = nullptr;
    QLabel *m_outcomeTitle = nullptr;
    QLabel *m_outcomeText = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_close = nullptr;
};

// Opens the sheet for the order over the page with the registry's services and waits until it closes, or goes
// with the page.
void showMarkOrderArrivedSheet(QWidget *context, const CustomerOrderModel &order);

} // namespace korvan
