#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/held_form.h"
#include "core/blocs/unit_value.h"
#include "features/customer_orders/models/customer_order_model.h"
#include "features/customer_orders/models/order_notification_result.h"
#include "features/master_data/staff/models/staff_member_model.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace korvan {

class Clock;
class CustomerOrdersRepository;
class CustomerRepository;
class OrderNoticeSender;

enum class CustomerOrderFormStatus { initial, loading, ready, saving, saved, deleted, failure };

struct CustomerOrderFormState
{
    CustomerOrderFormStatus status = CustomerOrderFormStatus::initial;
    CustomerOrderModel order;
    // The company's tags in use and those added in this form.
    QStringList availableTags;
    std::optional<QString> errorMessage;
    // The last save turned the order into arrived: the form offers the arrival steps.
    bool justMarkedArrived = false;
    std::optional<OrderNotificationResult> receiptNotificationResult;

    bool operator==(const CustomerOrderFormState &) const = default;
};

// Who is at the counter when the form opens: the session's company, store and staff member.
struct OrderFormSession
{
    QString companyId;
    std::optional<StoreModel> store;
    std::optional<StaffMemberModel> staffMember;
};
using OrderFormSessionSource = std::function<OrderFormSession()>;

// One open order form: prepares or loads the order, takes the edits, saves it, sends the receipt once
// after the first real save and deletes it. A save, with the customer's alternative number and the receipt,
// is finished also when the form is left while it runs.
class CustomerOrderFormCubit final : public Cubit<CustomerOrderFormState>
{
    Q_OBJECT
public:
    struct Sources
    {
        std::shared_ptr<CustomerOrdersRepository> orders;
        std::shared_ptr<CustomerRepository> customers;
        std::shared_ptr<OrderNoticeSender> notices;
        std::shared_ptr<Clock> clock;
        OrderFormSessionSource session;
        // Tells on the program's main window a receipt that failed after the form was left.
        std::function<void(QString text)> tellReceiptFailure;
    };

    CustomerOrderFormCubit(Sources services, std::optional<StaffMemberModel> createdBy,
                           std::optional<CustomerOrderModel> order, QObject *parent = nullptr);

    QCoro::Task<> initForm(std::optional<CustomerOrderModel> order, std::optional<QString> orderId);
    // Changes the order as edited, keeping the status; a quantity below one becomes one.
    void edit(const std::function<void(CustomerOrderModel &)> &change);
    template<typename Field>
    void set(Field CustomerOrderModel::*member, std::type_identity_t<Field> value)
    {
        edit([&](CustomerOrderModel &order) { order.*member = std::move(value); });
    }
    void updateCustomer(const CustomerModel &customer);
    void addTag(const QString &tag);
    void removeTag(const QString &tag);
    // The upload of files picked before the order had an id, given that id.
    using FilesUpload = std::function<QCoro::Task<>(QString orderId)>;
    // The stored order, or none when a check or the save failed. A new order's files picked meanwhile go up under
    // its id as part of the save, also when the form is left while it runs.
    QCoro::Task<std::optional<CustomerOrderModel>> saveOrder(std::optional<CustomerOrderStatus> overrideStatus = {},
                                                             bool silentForAttachment = false, FilesUpload files = {});
    // Answers whether the flag is stored; a refused write puts it back and says why.
    QCoro::Task<bool> markCustomerNotified(bool notified);
    QCoro::Task<> deleteOrder();

    // A receipt is owed: the order was inserted silently and no real save has followed yet.
    [[nodiscard]] bool hasPendingReceipt() const { return m_pendingReceipt; }

    // The order the text fields are bound to: it starts from the order the form opens on (read by its id
    // when only that is given) and takes what is typed when the screen hands it over; the state shows it.
    [[nodiscard]] FormCubit<CustomerOrderModel> &form() { return m_form.form(); }

private:
    void start(CustomerOrderModel order);
    void emitWith(CustomerOrderFormStatus status, CustomerOrderModel order, std::optional<QString> error = {});
    void emitCleared(CustomerOrderFormState next, std::optional<QString> error = {});
    // Emits the state with the form holder holding the same order.
    void show(CustomerOrderFormState next);
    QCoro::Task<> loadTags(QString companyId);

    Sources m_sources;
    HeldForm<CustomerOrderModel> m_form;
    bool m_pendingReceipt = false;
    // The status the order had when last loaded or stored, to tell when a save makes it arrive.
    CustomerOrderStatus m_storedStatus = CustomerOrderStatus::toOrder;
};

template<>
inline constexpr bool kUnitValue<CustomerOrderFormCubit::Sources> = true;

} // namespace korvan
