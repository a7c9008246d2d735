/*
 * Edits a new or existing customer through a form cubit and reports the end through m_close: the
 * stored customer, or none from the bar's callback. The constructor builds the widgets, subscribes
 * render() and starts initForm() last, so the cubit's changes during the load are already heard.
 * Typed text stays in the fields until flush(), which save() and quickSave() both call before they
 * store. save() takes the picked files along and closes the page; quickSave() stores for the files
 * card, gives it the new id and leaves the page open.
 */
#include "features/customers/ui/customer_form_screen.h"

#include "core/blocs/launch.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/attachments.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/ui/customer_fields_form.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

CustomerFormScreen::CustomerFormScreen(std::shared_ptr<CustomerFormCubit> cubit, std::optional<CustomerModel> customer,
                                       std::optional<QString> customerId, Close close, Files files, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_close(std::move(close)), m_files(std::move(files))
{
    setObjectName(u"customerFormScreen"_s);
    const bool opened = customer.has_value();
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_bar = new PageAppBar(
        u"Nuovo Cliente"_s, [this] { m_close(std::nullopt); }, this);
    page->addWidget(m_bar);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    body->setMaximumWidth(720);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    m_fields = new CustomerFieldsForm(
        *m_cubit,
        {.name = {.label = u"Nome Completo"_s,
                  .prefixIcon = KorvanIcon::person,
                  .autofocus = true,
                  .keyboardType = KeyboardType::name},
         .phone = {.label = u"Telefono Principale"_s,
                   .prefixIcon = KorvanIcon::phone,
                   .keyboardType = KeyboardType::phone},
         .alternative = {.label = u"Recapito Alternativo"_s,
                         .prefixIcon = KorvanIcon::phoneForwarded,
                         .keyboardType = KeyboardType::phone},
         .email = {.label = u"Email"_s, .prefixIcon = KorvanIcon::atSign, .keyboardType = KeyboardType::emailAddress},
         .fiscalCode = fiscalCodeFieldOptions(u"Partita IVA / Codice Fiscale"_s),
         .note = {.label = u"Note"_s,
                  .prefixIcon = KorvanIcon::notes,
                  .keyboardType = KeyboardType::multiline,
                  .minLines = 3},
         .dividerUnderKind = true},
        body);
    column->addWidget(m_fields);
    m_doNotDisturb = new QCheckBox(u"Non disturbare"_s, body);
    connect(m_doNotDisturb, &QCheckBox::toggled, this,
            [this](bool on) { m_cubit->set(&CustomerModel::doNotDisturb, on); });
    column->addWidget(m_doNotDisturb);
    if (m_files.holder) {
        auto *divider = new QFrame(body);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        // A given customer decides alone, even when it has no id; customerId counts when no
        // customer was given. With an id the card gets no quick save, as nothing has to be stored
        // first.
        const std::optional<QString> id = customer ? customer->id : customerId;
        // A new customer is saved first when the phone or the computer's files need its id.
        m_filesCard =
            new SharedAttachmentsSection({.parentId = id,
                                          .label = u"Cliente_sconosciuto"_s,
                                          .onQuickSave = id ? QuickSave() : QuickSave([this] { return quickSave(); }),
                                          .customerId = id},
                                         m_files.holder, m_files.services, body);
        column->addWidget(m_filesCard);
    }
    m_save = new QPushButton(opened ? u"AGGIORNA"_s : u"SALVA"_s, body);
    m_save->setObjectName(u"customerSave"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(m_save);
    column->addStretch();

    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    render();
    // This comes last also because both arguments are moved from here, and the code above still
    // reads them.
    launch(m_cubit->initForm(std::move(customerId), std::move(customer)));
}

void CustomerFormScreen::render()
{
    const CustomerModel &customer = m_cubit->state().value;
    m_bar->setTitle(customer.id ? u"Modifica "_s + customer.name : u"Nuovo Cliente"_s);
    // Qt emits toggled only when the check changes. A new value from the cubit goes back to it
    // once through that signal, and the next render finds the box equal, which ends the circle.
    m_doNotDisturb->setChecked(customer.doNotDisturb);
    const bool loadFailed = m_cubit->state().status == FormStatus::loadFailed;
    // A failure is told once: loadFailed in two renders running shows one bar, and a later failure
    // shows another after a render with a different status has reset the flag.
    const bool failedNow = loadFailed && !m_toldLoadFailure;
    m_toldLoadFailure = loadFailed;
    if (failedNow)
        SnackBar::show(this, m_cubit->state().error, kSnackRed);
}

void CustomerFormScreen::save()
{
    m_fields->flush();
    // The files picked before the customer had an id are part of its save: they follow it under that id also when
    // the page is left while the customer is written.
    CustomerFormCubit::AfterStore files;
    if (m_files.holder) {
        if (auto upload = m_files.holder->uploadOfPickedFiles())
            files = [upload = std::move(upload)](const CustomerModel &stored) {
                // The lambda holds upload and not the screen, so it can run after the screen has
                // gone. A stored customer without an id gets no upload.
                return stored.id ? upload(*stored.id) : answered();
            };
    }
    // With the screen as context, the callback is dropped if the page has gone by then, and
    // m_close isn't called.
    QCoro::connect(m_cubit->saveCustomer(std::move(files)), this, [this](bool stored) {
        if (stored) {
            m_close(m_cubit->state().value);
            return;
        }
        tellSaveFailure();
    });
}

void CustomerFormScreen::tellSaveFailure()
{
    const QString error = m_cubit->state().error;
    // A save that answers false with a status other than error shows nothing here.
    if (m_cubit->state().status == FormStatus::error)
        SnackBar::show(this, error.isEmpty() ? u"Errore sconosciuto"_s : error, kSnackRed);
}

} // namespace korvan

namespace korvan {

// The files card asks for an id before a new customer was saved: the customer is stored as typed and the
// form stays open, now editing the stored customer.
QCoro::Task<std::optional<QString>> CustomerFormScreen::quickSave()
{
    // The screen can go while the save is awaited; after the co_await its members may be touched
    // only if self is still set.
    const QPointer<CustomerFormScreen> self = this;
    m_fields->flush();
    // One customer, not two: the form's own save waits until this one has ended.
    m_save->setEnabled(false);
    const bool stored = co_await m_cubit->saveCustomer();
    if (!self)
        co_return std::nullopt;
    m_save->setEnabled(true);
    // The id is read from the state the save left behind; a save that gave none is answered like a
    // failed one.
    const std::optional<QString> id = stored ? m_cubit->state().value.id : std::nullopt;
    if (!id) {
        tellSaveFailure();
        co_return std::nullopt;
    }
    // onQuickSave is left out: the card now has the stored id and needs no further save to get
    // one.
    m_filesCard->setInputs({.parentId = id, .label = u"Cliente_sconosciuto"_s, .customerId = id});
    co_return id;
}

} // namespace korvan
