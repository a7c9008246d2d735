/*
 * Runs one order form as a chain of states: a change copies the current state, alters it and emits
 * it, and the bound form is given the same order first. Opening starts from an order at hand, from
 * one read by its id, or from a new one filled from the session. Saving checks the order, hands
 * the writing to a coroutine that works on its own copies, then puts the stored order into the
 * state. Two values outside the state link one save to the next: the last stored status and
 * whether a receipt is still owed.
 */
#include "features/customer_orders/blocs/customer_order_form_cubit.h"

#include "core/blocs/launch.h"
#include "core/blocs/unit_of_work.h"
#include "core/data/app_exception.h"
#include "core/data/repository_failure.h"
#include "core/time/clock.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/notices/order_notice_sender.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/models/alternative_number.h"

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNoCustomer = u"Seleziona un cliente prima di salvare."_s;
const QString kNoProduct = u"Inserisci il prodotto richiesto dal cliente."_s;
const QString kNotFound = u"Ordine non trovato."_s;

CustomerOrderModel newOrder(const std::optional<StaffMemberModel> &createdBy, const QDateTime &now)
{
    CustomerOrderModel order;
    order.orderDate = now;
    if (createdBy) {
        order.createdById = createdBy->id;
        order.createdByName = createdBy->name;
    }
    return order;
}

// A free coroutine holds its own copy of the repository: a capturing lambda's frame would point into the
// closure, which may be gone before the answer arrives.
QCoro::Task<CustomerOrderModel> readOrder(std::shared_ptr<CustomerOrdersRepository> orders, QString id)
{
    QCoro::Task<std::optional<CustomerOrderModel>> reading = orders->getOrderById(std::move(id));
    std::optional<CustomerOrderModel> found = co_await std::move(reading);
    if (!found)
        throw FailureSentence(kNotFound);
    co_return std::move(*found);
}

// The order as stored and the receipt sent for it, if one was.
struct StoredOrder
{
    CustomerOrderModel order;
    std::optional<OrderNotificationResult> receipt;
};

// A save's whole unit, finished also when the form is left meanwhile: the order written, the alternative number
// typed on it written back to its customer (never failing the save: the customer keeps the old number when
// that write is refused), the files picked before the order had an id uploaded under it (never failing the save
// either), and the receipt when one is owed. A refused order throws before anything else. A receipt that failed after
// the form was left is told in a notice of its own.
QCoro::Task<StoredOrder> storeOrder(CustomerOrderFormCubit::Sources sources, CustomerOrderModel order, bool sendReceipt,
                                    CustomerOrderFormCubit::FilesUpload files, HolderGuard form)
{
    StoredOrder saved;
    // A missing or empty id marks an order not stored yet. The later steps use saved.order,
    // because the typed order has no id after an insert.
    if (!order.id || order.id->isEmpty())
        saved.order = co_await sources.orders->insertOrder(order);
    else
        saved.order = co_await sources.orders->updateOrder(order);
    if (const std::optional<CustomerModel> customer =
            customerWithAlternativeNumber(order.customer, order.alternativePhoneNumber)) {
        try {
            (void)co_await sources.customers->updateCustomer(*customer);
        } catch (const std::exception &) {
        }
    }
    if (files && saved.order.id && !saved.order.id->isEmpty())
        co_await files(*saved.order.id);
    if (sendReceipt)
        saved.receipt = co_await sources.notices->sendReceipt(saved.order);
    // While the form is open the result travels back to saveOrder and into the state, so the
    // separate notice is only for a form that is gone.
    if (!form && saved.receipt && !saved.receipt->success && sources.tellReceiptFailure)
        sources.tellReceiptFailure(orderReceiptFailureText(*saved.receipt));
    co_return saved;
}

bool sameIgnoringCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool holdsIgnoringCase(const QStringList &list, const QString &text)
{
    return std::any_of(list.begin(), list.end(), [&text](const QString &item) { return sameIgnoringCase(item, text); });
}

} // namespace

// The base is built before the members, so services is still whole when its clock is read and is
// moved only afterwards. value_or builds the new order even when one is given, so the clock is
// needed either way. m_sources must stay declared before m_form, whose loader copies the
// repository out of it.
CustomerOrderFormCubit::CustomerOrderFormCubit(Sources services, std::optional<StaffMemberModel> createdBy,
                                               std::optional<CustomerOrderModel> order, QObject *parent)
    : Cubit(CustomerOrderFormState{.order = order.value_or(newOrder(createdBy, services.clock->now()))}, parent),
      m_sources(std::move(services)),
      m_form([orders = m_sources.orders](QString id) { return readOrder(orders, std::move(id)); }, state().order, this,
             [this](const CustomerOrderModel &typed) { emitWith(state().status, typed); })
{
}

void CustomerOrderFormCubit::start(CustomerOrderModel order)
{
    m_storedStatus = order.status;
    m_form.start(order);
    emitWith(CustomerOrderFormStatus::ready, std::move(order));
}

// The form follows before the state goes out, so whoever reacts to the state and reads the form
// finds the same order in both.
void CustomerOrderFormCubit::show(CustomerOrderFormState next)
{
    m_form.follow(next.order);
    emitState(std::move(next));
}

// Starts from the current state, so the available tags are kept. Leaving the error out clears the
// previous one: an edit after a failed save takes the message away while the status stays.
void CustomerOrderFormCubit::emitWith(CustomerOrderFormStatus status, CustomerOrderModel order,
                                      std::optional<QString> error)
{
    CustomerOrderFormState next = state();
    next.status = status;
    next.order = std::move(order);
    emitCleared(std::move(next), std::move(error));
}

// Every new state drops the previous error, receipt result and arrival flag.
void CustomerOrderFormCubit::emitCleared(CustomerOrderFormState next, std::optional<QString> error)
{
    next.errorMessage = std::move(error);
    next.justMarkedArrived = false;
    next.receiptNotificationResult.reset();
    show(std::move(next));
}

QCoro::Task<> CustomerOrderFormCubit::initForm(std::optional<CustomerOrderModel> order, std::optional<QString> orderId)
{
    const OrderFormSession session = m_sources.session();
    // An order given with its id is shown at once and replaced when the fresh copy comes; if none
    // is found, the given one stays.
    if (order && order->id && !order->id->isEmpty()) {
        start(*order);
        launch(loadTags(session.companyId));
        // The list's copy may be older than what the backend holds now.
        const std::optional<CustomerOrderModel> fresh = co_await m_sources.orders->getOrderById(*order->id);
        if (fresh) {
            m_storedStatus = fresh->status;
            emitWith(state().status, *fresh);
        }
        co_return;
    }
    if (orderId && !orderId->isEmpty()) {
        emitWith(CustomerOrderFormStatus::loading, state().order);
        QCoro::Task<bool> opening = form().open(*orderId);
        const bool found = co_await std::move(opening);
        if (!found) {
            emitWith(CustomerOrderFormStatus::failure, state().order, form().state().error);
            co_return;
        }
        m_storedStatus = form().state().value.status;
        emitWith(CustomerOrderFormStatus::ready, form().state().value);
    } else {
        // Builds on the order the constructor left in the state. A creator set there wins over the
        // session's staff member, while company, store, date and status are set here whatever it
        // held.
        CustomerOrderModel prepared = state().order;
        prepared.companyId = session.companyId;
        prepared.storeId = session.store ? session.store->id : std::nullopt;
        prepared.storeDisplayName = session.store ? std::optional(session.store->name) : std::nullopt;
        if (!prepared.createdById && session.staffMember) {
            prepared.createdById = session.staffMember->id;
            prepared.createdByName = session.staffMember->name;
        }
        prepared.orderDate = m_sources.clock->now();
        prepared.status = CustomerOrderStatus::toOrder;
        start(std::move(prepared));
    }
    launch(loadTags(session.companyId));
}

QCoro::Task<> CustomerOrderFormCubit::loadTags(QString companyId)
{
    if (companyId.isEmpty())
        co_return;
    const QStringList tags = co_await m_sources.orders->fetchDistinctTags();
    // Read after the wait, so edits made to the order while the tags were fetched are kept.
    CustomerOrderFormState next = state();
    next.availableTags = tags;
    // Not sent through emitCleared: tags arriving late must not wipe an error, a receipt result or
    // the arrival flag. The order is unchanged, so the form has nothing to follow.
    emitState(next);
}

void CustomerOrderFormCubit::edit(const std::function<void(CustomerOrderModel &)> &change)
{
    CustomerOrderModel order = state().order;
    change(order);
    // A change from 3 to 0 goes through withQuantity; an edit of another field leaves the quantity
    // equal and skips it.
    if (const int quantity = order.quantity; quantity != state().order.quantity)
        order = withQuantity(std::move(order), quantity);
    emitWith(state().status, std::move(order));
}

void CustomerOrderFormCubit::updateCustomer(const CustomerModel &customer)
{
    CustomerOrderModel order = state().order;
    order.customerId = customer.id;
    order.customer = customer;
    const QString own = order.alternativePhoneNumber.value_or(QString()).trimmed();
    const QString theirs = customer.alternativePhoneNumber.trimmed();
    // A number already on the order wins. With " 333 " at the customer and nothing on the order,
    // the order gets "333".
    if (own.isEmpty() && !theirs.isEmpty())
        order.alternativePhoneNumber = theirs;
    emitWith(state().status, order);
}

void CustomerOrderFormCubit::addTag(const QString &tag)
{
    const QString trimmed = tag.trimmed();
    // With "urgente" on the order, " Urgente " is trimmed, found equal and dropped.
    if (trimmed.isEmpty() || holdsIgnoringCase(state().order.tags, trimmed))
        return;
    CustomerOrderFormState next = state();
    next.order.tags.append(trimmed);
    if (!holdsIgnoringCase(next.availableTags, trimmed)) {
        next.availableTags.append(trimmed);
        std::stable_sort(next.availableTags.begin(), next.availableTags.end(),
                         [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    }
    emitCleared(std::move(next));
}

void CustomerOrderFormCubit::removeTag(const QString &tag)
{
    CustomerOrderModel order = state().order;
    // The match is exact here, unlike in addTag, and the tag stays among the available ones.
    order.tags.removeAll(tag);
    emitWith(state().status, order);
}

QCoro::Task<std::optional<CustomerOrderModel>>
CustomerOrderFormCubit::saveOrder(std::optional<CustomerOrderStatus> overrideStatus, bool silentForAttachment,
                                  FilesUpload files)
{
    const CustomerOrderStatus before = m_storedStatus;
    // An override goes on this copy alone: a refused or failed save emits state().order, which
    // does not carry it.
    CustomerOrderModel order = state().order;
    if (overrideStatus)
        order.status = *overrideStatus;
    if (!order.customerId || order.customerId->isEmpty()) {
        emitWith(CustomerOrderFormStatus::failure, state().order, kNoCustomer);
        co_return std::nullopt;
    }
    if (order.productDescription.trimmed().isEmpty()) {
        emitWith(CustomerOrderFormStatus::failure, state().order, kNoProduct);
        co_return std::nullopt;
    }
    if (!silentForAttachment)
        emitWith(CustomerOrderFormStatus::saving, state().order);

    const bool inserting = !order.id || order.id->isEmpty();
    // A receipt goes out with the first save that is not silent. Say a silent save inserts a new
    // order: nothing is sent and m_pendingReceipt is set. The next plain save finds an id but also
    // the debt, so it sends the receipt and clears it. Both flags are worked out before order is
    // moved away below.
    const bool sendReceipt = !silentForAttachment && (inserting || m_pendingReceipt);
    StoredOrder saved;
    try {
        saved = co_await unitOfWork(storeOrder, m_sources, std::move(order), sendReceipt, std::move(files), guard());
    } catch (const std::exception &error) {
        // The order is read from the state again, so edits made during the wait survive. The
        // receipt debt is untouched, so a retry still sends what is owed.
        emitWith(CustomerOrderFormStatus::failure, state().order, errorText(error));
        co_return std::nullopt;
    }
    // The debt ends once sending was tried, even when the result reports a failure: a later save
    // does not send it again.
    if (sendReceipt)
        m_pendingReceipt = false;
    else if (inserting && silentForAttachment)
        m_pendingReceipt = true;
    m_storedStatus = saved.order.status;

    CustomerOrderFormState next = state();
    next.status = silentForAttachment ? CustomerOrderFormStatus::ready : CustomerOrderFormStatus::saved;
    next.order = saved.order;
    next.errorMessage.reset();
    // True only on the crossing: from toOrder to arrived it is set, while saving an arrived order
    // again leaves it false.
    next.justMarkedArrived =
        saved.order.status == CustomerOrderStatus::arrived && before != CustomerOrderStatus::arrived;
    next.receiptNotificationResult = saved.receipt;
    // Calls show directly, since emitCleared would reset the arrival flag and receipt result just
    // set.
    show(std::move(next));
    co_return std::optional(saved.order);
}

QCoro::Task<bool> CustomerOrderFormCubit::markCustomerNotified(bool notified)
{
    const CustomerOrderModel previous = state().order;
    CustomerOrderModel changed = previous;
    changed.customerNotified = notified;
    changed.customerNotifiedAt = notified ? std::optional(m_sources.clock->now()) : std::nullopt;
    // The switch moves before the backend answers; the stored order replaces this one when the
    // write succeeds.
    emitWith(state().status, changed);
    // Without an id there is no stored order to update: the flag stays on the order in the state
    // and goes along with its first save.
    if (!changed.id)
        co_return true;
    try {
        const CustomerOrderModel stored = co_await m_sources.orders->updateOrder(changed);
        emitWith(state().status, stored);
        co_return true;
    } catch (const std::exception &error) {
        // The switch goes back: the backend still holds the old flag.
        emitWith(CustomerOrderFormStatus::failure, previous, errorText(error));
        co_return false;
    }
}

QCoro::Task<> CustomerOrderFormCubit::deleteOrder()
{
    const CustomerOrderModel order = state().order;
    // An order without an id has nothing stored to delete, so the state does not change at all.
    if (!order.id || order.id->isEmpty())
        co_return;
    emitWith(CustomerOrderFormStatus::saving, order);
    try {
        co_await m_sources.orders->deleteOrder(*order.id);
        emitWith(CustomerOrderFormStatus::deleted, order);
    } catch (const std::exception &error) {
        emitWith(CustomerOrderFormStatus::failure, order, errorText(error));
    }
}

} // namespace korvan
