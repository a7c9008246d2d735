// The order form's actions: save, the reaction to the holder's states, the manual contact, the label,
// the date, the tags and the deletion.
#include "core/blocs/launch.h"
#include "features/customer_orders/ui/customer_order_form_screen.h"

#include "core/utils/url_launcher.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/shared_forms/contact_preference_section.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/attachments.h"
#include "features/customer_orders/notices/order_contact_link.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kSnackTeal(0xFF009688);

} // namespace

bool CustomerOrderFormScreen::validateForm()
{
    // Every field shows its own message at once, not only the first that fails.
    bool valid = m_product->validate();
    valid = m_deposit->validate() && valid;
    valid = m_price->validate() && valid;
    if (m_contact && m_contact->alternativeField())
        valid = m_contact->alternativeField()->validate() && valid;
    return valid;
}

void CustomerOrderFormScreen::flushControllersToCubit()
{
    m_fields->flush();
    m_cubit->set(&CustomerOrderModel::alternativePhoneNumber, alternativeText().trimmed());
}

void CustomerOrderFormScreen::submitSave(bool closeAfterSave, std::optional<CustomerOrderStatus> overrideStatus)
{
    if (m_quickSaving || m_cubit->state().status == CustomerOrderFormStatus::saving || !validateForm())
        return;
    flushControllersToCubit();
    m_closeAfterSave = closeAfterSave;
    // The files picked before the order had an id are part of its save: they follow it under that id also when the
    // page is left while the order is written.
    launch(m_cubit->saveOrder(overrideStatus, false,
                              m_services.files ? m_services.files->uploadOfPickedFiles()
                                               : CustomerOrderFormCubit::FilesUpload()));
}

void CustomerOrderFormScreen::react(const CustomerOrderFormState &previous)
{
    const CustomerOrderFormState &state = m_cubit->state();
    if (state.status == CustomerOrderFormStatus::ready)
        showAlternativeNumber();
    // Every change: a customer chosen again on a stored order is where a copy of its files must go.
    if (m_filesCard)
        m_filesCard->setInputs(filesInputs());
    if (state.status == CustomerOrderFormStatus::deleted) {
        if (previous.status != CustomerOrderFormStatus::deleted)
            m_leave();
        return;
    }
    if (state.status == CustomerOrderFormStatus::failure && state.errorMessage &&
        (previous.status != CustomerOrderFormStatus::failure || previous.errorMessage != state.errorMessage))
        SnackBar::show(this, *state.errorMessage, kSnackRed);
    if (state.status == CustomerOrderFormStatus::saved && previous.status != CustomerOrderFormStatus::saved)
        // After this state's handlers: the prompt waits in its own loop.
        QMetaObject::invokeMethod(
            this, [this, state] { afterSave(state); }, Qt::QueuedConnection);
}

void CustomerOrderFormScreen::afterSave(const CustomerOrderFormState &saved)
{
    const std::optional<OrderNotificationResult> &receipt = saved.receiptNotificationResult;
    if (receipt) {
        const QString channel = orderNotificationChannelLabel(receipt->channel);
        if (receipt->success)
            SnackBar::show(this, u"Ordine creato! Ricevuta "_s + channel + u" inviata al cliente."_s, kSnackGreen,
                           std::chrono::seconds(3));
        else
            SnackBar::show(this, orderReceiptFailureText(*receipt), kSnackOrange, std::chrono::seconds(5));
    }
    if (saved.justMarkedArrived) {
        // The question waits in its own loop, in which the form may be closed under it.
        const QPointer<CustomerOrderFormScreen> self = this;
        const bool print = ConfirmDialog::ask(
            this, {.title = u"Prodotto segnato come Arrivato!"_s,
                   .text = u"Vuoi stampare subito l'etichetta adesiva con il QR Code da applicare sul prodotto?"_s,
                   .confirmLabel = u"Stampa Etichetta QR"_s,
                   .cancelLabel = u"Più tardi"_s,
                   .titleIcon = DialogTitleIcon{.icon = KorvanIcon::inventory, .colour = kSnackTeal},
                   .confirmIcon = KorvanIcon::print});
        if (!self)
            return;
        if (print && m_services.order.printLabel)
            m_services.order.printLabel(this, saved.order);
    }
    if (m_closeAfterSave) {
        m_closeAfterSave = false;
        m_leave();
    } else if (!receipt) {
        SnackBar::show(this, u"Ordine aggiornato con successo!"_s, kSnackTeal, std::chrono::seconds(2));
    }
}

// The files card needs an id before a new order was saved: the order is stored as typed, silently, and
// the form stays open on it. The save buttons wait meanwhile, so one order is not inserted twice.
QCoro::Task<std::optional<QString>> CustomerOrderFormScreen::saveForFiles()
{
    const QPointer<CustomerOrderFormScreen> self = this;
    const std::optional<QString> known = m_cubit->state().order.id;
    if (known && !known->isEmpty())
        co_return known;
    if (m_quickSaving || !validateForm())
        co_return std::nullopt;
    flushControllersToCubit();
    m_quickSaving = true;
    render();
    const std::optional<CustomerOrderModel> saved = co_await m_cubit->saveOrder(std::nullopt, true);
    if (!self)
        co_return std::nullopt;
    m_quickSaving = false;
    render();
    co_return saved ? saved->id : std::nullopt;
}

void CustomerOrderFormScreen::launchCustomerContact()
{
    launch(contactCustomer());
}

QCoro::Task<> CustomerOrderFormScreen::contactCustomer()
{
    flushControllersToCubit();
    const CustomerOrderModel order = m_cubit->state().order;
    const QUrl link = manualContactLink(order);
    if (!link.isValid()) {
        SnackBar::show(this, noContactMessage(order), kSnackOrange, std::chrono::seconds(4));
        co_return;
    }
    // The customer counts as told only when the desktop really opened the chat, call or e-mail.
    const bool opened = m_services.order.links && m_services.order.links->open(link);
    if (!opened) {
        SnackBar::show(this, u"Impossibile aprire il collegamento."_s, kSnackOrange, std::chrono::seconds(4));
        co_return;
    }
    if (!order.customerNotified)
        (void)co_await m_cubit->markCustomerNotified(true);
}

void CustomerOrderFormScreen::printLabel()
{
    flushControllersToCubit();
    const CustomerOrderModel &order = m_cubit->state().order;
    if (order.id && !order.id->isEmpty() && m_services.order.printLabel)
        m_services.order.printLabel(this, order);
}

void CustomerOrderFormScreen::pickDate()
{
    OwnedDialog<> dialog(this);
    dialog->setObjectName(u"orderDatePicker"_s);
    QVBoxLayout *column = buildDialogFrame(*dialog, u"Data ordine"_s);
    const QDateTime current = m_cubit->state().order.orderDate;
    QCalendarWidget *calendar =
        newDayCalendar(dialog.get(), QDate(2023, 1, 1), QDate::currentDate().addDays(365), current.date());
    column->addWidget(calendar);
    const DialogButtons buttons = addDialogButtons(*dialog, *column, u"OK"_s);
    connect(buttons.action, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    connect(calendar, &QCalendarWidget::activated, dialog.get(), &QDialog::accept);
    // The dialog is this form's child: when it is still there to read, so is the form.
    if (!dialog.run())
        return;
    const QTime now = QTime::currentTime();
    m_cubit->set(&CustomerOrderModel::orderDate, QDateTime(calendar->selectedDate(), QTime(now.hour(), now.minute())));
}

void CustomerOrderFormScreen::confirmDelete()
{
    const bool yes =
        ConfirmDialog::ask(this, {.title = u"Elimina Ordine"_s,
                                  .text = u"Sei sicuro di voler eliminare definitivamente questo ordine cliente?"_s,
                                  .confirmLabel = u"Elimina"_s,
                                  .destructive = true});
    if (yes)
        launch(m_cubit->deleteOrder());
}

void CustomerOrderFormScreen::addTypedTag(bool keepFocus)
{
    const QString text = m_tagField->text().trimmed();
    if (text.isEmpty())
        return;
    m_cubit->addTag(text);
    m_tagField->clear();
    if (keepFocus)
        m_tagField->setFocus();
}

} // namespace korvan
