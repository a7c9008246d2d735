#pragma once

#include "core/widgets/forms/record_form_builder.h"
#include "features/attachments/attachments.h"
#include "features/customer_orders/blocs/customer_order_form_cubit.h"
#include "features/customer_orders/ui/order_screen_services.h"
#include "features/customers/customer_section.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace korvan {

class AttachmentsBloc;
class ContactPreferenceSection;
class FlowLayout;
class KorvanTextField;
class OrderCheckoutBanner;
class PageAppBar;
class SharedAttachmentsSection;

// Takes a customer's product order and follows it to the hand-over: the request, the management of
// status, tags, code, price and notice, the order's files; the till banner once it arrived. Typed text
// stays in the fields and reaches the holder in one step before each save, print or contact; every other
// choice goes to the holder at once.
class CustomerOrderFormScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        OrderScreenServices order;
        CustomerSectionServices customers;
        std::shared_ptr<AttachmentsBloc> files;
        AttachmentServices attachments;
    };

    CustomerOrderFormScreen(std::shared_ptr<CustomerOrderFormCubit> cubit, Services services,
                            std::optional<CustomerOrderModel> order, std::optional<QString> orderId,
                            std::function<void()> leave, QWidget *parent = nullptr);

    [[nodiscard]] PageAppBar *appBar() const { return m_bar; }
    [[nodiscard]] QToolButton *printAction() const { return m_printAction; }
    [[nodiscard]] QToolButton *deleteAction() const { return m_deleteAction; }
    [[nodiscard]] QLabel *metaLine() const { return m_meta; }
    [[nodiscard]] OrderCheckoutBanner *banner() const { return m_banner; }
    [[nodiscard]] SharedCustomerSection *customerSection() const { return m_customer; }
    [[nodiscard]] KorvanTextField *productField() const { return m_product; }
    [[nodiscard]] QToolButton *lessButton() const { return m_less; }
    [[nodiscard]] QToolButton *moreButton() const { return m_more; }
    [[nodiscard]] QLabel *quantityLabel() const { return m_quantity; }
    [[nodiscard]] ContactPreferenceSection *contactSection() const { return m_contact; }
    [[nodiscard]] KorvanTextField *depositField() const { return m_deposit; }
    [[nodiscard]] KorvanTextField *notesField() const { return m_notes; }
    [[nodiscard]] QPushButton *statusChip(CustomerOrderStatus status) const;
    [[nodiscard]] QLineEdit *tagField() const { return m_tagField; }
    [[nodiscard]] KorvanTextField *codeField() const { return m_code; }
    [[nodiscard]] KorvanTextField *priceField() const { return m_price; }
    [[nodiscard]] QCheckBox *notifiedSwitch() const { return m_notified; }
    [[nodiscard]] QLabel *notifiedText() const { return m_notifiedText; }
    [[nodiscard]] QPushButton *contactNowButton() const { return m_contactNow; }
    [[nodiscard]] SharedAttachmentsSection *filesCard() const { return m_filesCard; }
    [[nodiscard]] QPushButton *createButton() const { return m_create; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *saveAndCloseButton() const { return m_saveClose; }
    [[nodiscard]] bool isTwoColumns() const { return m_twoColumns; }

    // The form's controls; the tests drive them as the buttons do.
    void submitSave(bool closeAfterSave, std::optional<CustomerOrderStatus> overrideStatus = {});
    void launchCustomerContact();
    void printLabel();
    // The files card's save of a new order, which gives the card an id for the files picked.
    [[nodiscard]] QCoro::Task<std::optional<QString>> saveForFiles();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildRequestCard(QWidget *parent);
    QWidget *buildManagementCard(QWidget *parent);
    QWidget *buildFilesCard(QWidget *parent);
    // What the files card works on: the order's id, the customer's name and id as the order now has them.
    [[nodiscard]] AttachmentsSectionInputs filesInputs();
    QWidget *buildBottomBar();
    void arrangeCards();
    void rebuildContactSection();
    void rebuildChangedParts(const CustomerOrderFormState &previous);
    void rebuildTagChips();
    void render();
    // The contact section's alternative number, which no builder field holds.
    void showAlternativeNumber();
    // The amounts and the code are read by the checkout banner as they are typed.
    void renderOnceBuilt();
    // An amount the checkout banner follows as it is typed.
    [[nodiscard]] KorvanTextField *amountField(double CustomerOrderModel::*member, const QString &label,
                                               const QString &objectName, QBoxLayout *into);
    void react(const CustomerOrderFormState &previous);
    void afterSave(const CustomerOrderFormState &saved);
    [[nodiscard]] bool validateForm();
    void flushControllersToCubit();
    [[nodiscard]] QString alternativeText() const;
    QCoro::Task<> contactCustomer();
    void pickDate();
    void confirmDelete();
    void addTypedTag(bool keepFocus);

    std::shared_ptr<CustomerOrderFormCubit> m_cubit;
    Services m_services;
    std::function<void()> m_leave;
    CustomerOrderFormState m_shown;
    std::unique_ptr<RecordFormBuilder<CustomerOrderModel>> m_fields;
    // The order, with its alternative number, has reached the form once: a later load keeps the form on screen.
    bool m_orderShown = false;
    // Set once the constructor has made every part that render() draws.
    bool m_built = false;
    bool m_closeAfterSave = false;
    bool m_quickSaving = false;
    bool m_twoColumns = false;

    PageAppBar *m_bar = nullptr;
    QToolButton *m_printAction = nullptr;
    QToolButton *m_deleteAction = nullptr;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_meta = nullptr;
    OrderCheckoutBanner *m_banner = nullptr;
    QHBoxLayout *m_columns = nullptr;
    QVBoxLayout *m_left = nullptr;
    QVBoxLayout *m_right = nullptr;
    QWidget *m_requestCard = nullptr;
    QWidget *m_managementCard = nullptr;
    QWidget *m_filesFrame = nullptr;

    QPushButton *m_dateChip = nullptr;
    QLabel *m_storeLabel = nullptr;
    QComboBox *m_store = nullptr;
    SharedCustomerSection *m_customer = nullptr;
    KorvanTextField *m_product = nullptr;
    QToolButton *m_less = nullptr;
    QToolButton *m_more = nullptr;
    QLabel *m_quantity = nullptr;
    QVBoxLayout *m_contactSlot = nullptr;
    ContactPreferenceSection *m_contact = nullptr;
    QString m_alternativeText;
    KorvanTextField *m_deposit = nullptr;
    KorvanTextField *m_notes = nullptr;

    std::vector<std::pair<CustomerOrderStatus, QPushButton *>> m_statusChips;
    QLineEdit *m_tagField = nullptr;
    QWidget *m_tagChips = nullptr;
    FlowLayout *m_tagFlow = nullptr;
    KorvanTextField *m_code = nullptr;
    KorvanTextField *m_price = nullptr;
    QWidget *m_noticeBox = nullptr;
    QCheckBox *m_notified = nullptr;
    QLabel *m_notifiedText = nullptr;
    QPushButton *m_contactNow = nullptr;
    SharedAttachmentsSection *m_filesCard = nullptr;

    QPushButton *m_create = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_saveClose = nullptr;
};

} // namespace korvan
