/*
 * Runs the page on which a ticket is made or edited: it arranges the cards, mirrors the cubit's
 * ticket in them and starts saving, deletion and work on the ticket. Choices go to the cubit,
 * whose change signal calls render(); a new status also calls onStatusChanged(). Typed text waits
 * in the fields until flushFields() hands it over, so the steps that save the ticket or open its
 * workspace flush first. The contact and model sections are deleted and made again when their
 * inputs change, so pointers into them must not be kept.
 */
#include "features/tickets/ui/ticket_form_screen.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/shared_forms/contact_preference_section.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/attachments.h"
#include "features/master_data/products/model_section.h"
#include "features/master_data/staff/staff.h"
#include "features/tickets/blocs/ticket_form_cubit.h"
#include "features/tickets/models/ticket_status_visuals.h"
#include "features/tickets/ui/ticket_success_sheet.h"
#include "features/tracking/blocs/tracking_cubit.h"
#include "features/tracking/ui/ticket_timeline_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty id counts as none. This is the page's test for a stored ticket: deletion, the receipt,
// the timeline and the workspace all depend on it.
bool hasId(const TicketModel &ticket)
{
    return ticket.id && !ticket.id->isEmpty();
}

// Selects by the stored enum value with the box's signals blocked. A value that no item carries
// gives index -1, which leaves the box without a selection.
void selectData(QComboBox *box, int value)
{
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findData(value));
}

} // namespace

// Both limits belong to the smaller layout: 900 is narrow and 901 medium, 1400 is medium and 1401
// wide.
TicketFormLayout ticketFormLayoutFor(int width)
{
    if (width > 1400)
        return TicketFormLayout::wide;
    return width > 900 ? TicketFormLayout::medium : TicketFormLayout::narrow;
}

// 12 becomes "12.0", 12.5 stays "12.5", and 0 or less becomes empty so that the field shows its
// hint. Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads "0.3".
QString priceFieldText(double amount)
{
    if (amount <= 0)
        return QString();
    const QString text = QString::number(amount, 'g', 15);
    return text.contains(u'.') ? text : text + u".0"_s;
}

// No date gives an empty text, which lets the field's placeholder show.
QString deliveryText(const std::optional<QDateTime> &at)
{
    return at ? at->toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s) : QString();
}

// The order matters: the bar and m_form come before the cards, all cards before placeCards(), and
// the change signal is connected before initForm() starts, so that what it loads reaches the page.
TicketFormScreen::TicketFormScreen(std::shared_ptr<TicketFormCubit> cubit, std::optional<TicketModel> ticket,
                                   std::optional<QString> ticketId, Services services, Actions actions, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_services(std::move(services)), m_actions(std::move(actions))
{
    setObjectName(u"ticketFormScreen"_s);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    buildAppBar();
    page->addWidget(m_bar);
    // The fields take the ticket once it is there and hand what is typed over, as it is, before each save
    // and step; each is placed in its card.
    m_form =
        std::make_unique<RecordFormBuilder<TicketModel>>(m_cubit->form(), *this, FieldSync::onSave, TypedText::asTyped);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *centre = new QWidget(scroll);
    auto *centring = new QHBoxLayout(centre);
    centring->setContentsMargins(16, 16, 16, 16);
    m_body = new QWidget(centre);
    m_columns = new QHBoxLayout(m_body);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(16);
    centring->addStretch();
    // The body takes the width first, up to the maximum that placeCards() sets; what is left goes
    // to the two stretches, which keep it in the middle.
    centring->addWidget(m_body, 100);
    centring->addStretch();
    scroll->setWidget(centre);
    page->addWidget(scroll, 1);

    // Built in the order the keyboard focus walks them.
    m_timelineCard = buildTimelineCard();
    m_customerCard = buildCustomerCard();
    m_deviceCard = buildDeviceCard();
    m_detailsCard = buildDetailsCard();
    m_costsCard = buildCostsCard();
    m_assignmentCard = buildAssignmentCard();
    page->addWidget(buildBottomBar());
    // Needs all six cards, the paired rows and the buttons of the bar. The width is provisional at
    // this point; resizeEvent() calls it again with the real one.
    placeCards();

    // Every change redraws, but onStatusChanged() runs only when the status differs from the last
    // one seen; otherwise each edit after a failed save would show the error again. The new status
    // is noted before the call, so a change made during it is compared with the right value.
    connect(m_cubit.get(), &StateHolder::changed, this, [this] {
        render();
        if (m_cubit->state().status != m_lastStatus) {
            m_lastStatus = m_cubit->state().status;
            onStatusChanged();
        }
    });
    // Makes the contact section, whose field showAlternativeNumber() fills just below.
    render();
    // A ticket handed over is the holder's already: its alternative number shows at once.
    if (ticket)
        showAlternativeNumber();
    // Last, because it moves `ticket` away and the test above still needs it.
    launch(m_cubit->initForm(std::move(ticket), std::move(ticketId)));
}

void TicketFormScreen::buildAppBar()
{
    m_bar = new PageAppBar(
        QString(), [this] { m_actions.close(); }, this);
    m_delete = new QPushButton(u"Cancella Ticket"_s, m_bar);
    setButtonTextIcon(*m_delete, KorvanIcon::trash);
    m_delete->setObjectName(u"deleteTicket"_s);
    // The tooltip is also the store of the button's words: placeCards() blanks the text on a
    // narrow page and takes it back from here. The same holds for the work button.
    m_delete->setToolTip(plainToolTip(m_delete->text()));
    connect(m_delete, &QPushButton::clicked, this, [this] { askToDelete(); });
    m_takeInCharge = new QPushButton(u"Prendi in Carico"_s, m_bar);
    m_takeInCharge->setObjectName(u"takeInCharge"_s);
    // In the dark grey of its words: white on amber does not read.
    m_takeInCharge->setIcon(korvanIcon(KorvanIcon::playArrow, QColor(0xFF212121)));
    // Dark text: white on amber does not read.
    m_takeInCharge->setStyleSheet(u"QPushButton { background: #FFA000; color: #212121; font-weight: bold;"
                                  " border-radius: 6px; padding: 6px 12px; }"_s);
    connect(m_takeInCharge, &QPushButton::clicked, this, [this] { takeInCharge(); });
    m_work = new QPushButton(u"Vai a Lavorazione"_s, m_bar);
    setButtonTextIcon(*m_work, KorvanIcon::build);
    m_work->setObjectName(u"goToWork"_s);
    m_work->setToolTip(plainToolTip(m_work->text()));
    connect(m_work, &QPushButton::clicked, this, [this] { openWorkspace(); });
    m_chip = new PlainLabel(m_bar);
    m_chip->setObjectName(u"statusChip"_s);
    m_chip->setAlignment(Qt::AlignCenter);
    // Keeps the chip at the size of its text, so that its coloured background does not stretch
    // with the bar.
    m_chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    for (QWidget *action : {static_cast<QWidget *>(m_delete), static_cast<QWidget *>(m_takeInCharge),
                            static_cast<QWidget *>(m_work), static_cast<QWidget *>(m_chip)})
        m_bar->addAction(action);
}

QWidget *TicketFormScreen::buildBottomBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(u"ticketBottomBar"_s);
    bar->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    m_receipt = new QPushButton(u"Ricevuta"_s, bar);
    m_receipt->setObjectName(u"ticketReceipt"_s);
    // Opens the sheet for the ticket as the cubit holds it, without saving first. render() enables
    // the button only for a stored ticket.
    connect(m_receipt, &QPushButton::clicked, this, [this] { openSuccessSheet(); });
    m_save = new QPushButton(u"Salva ed Esci"_s, bar);
    m_save->setObjectName(u"ticketSave"_s);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { saveAndExit(); });
    row->addWidget(m_receipt, 1);
    row->addWidget(m_save, 1);
    // The bar's buttons are a focus group of their own, after the whole body.
    setTabOrder(m_receipt, m_save);
    return bar;
}

// Reads the arrangement back from the layouts: one list of titles for each column, from left to
// right. A new ticket on a wide page gives "Anagrafica" alone in the first list, as its timeline
// card is hidden.
QList<QStringList> TicketFormScreen::cardColumns() const
{
    QList<QStringList> columns;
    for (int i = 0; i < m_columns->count(); ++i) {
        auto *column = qobject_cast<QVBoxLayout *>(m_columns->itemAt(i)->layout());
        if (!column)
            continue;
        QStringList titles;
        for (int j = 0; j < column->count(); ++j)
            if (QWidget *card = column->itemAt(j)->widget(); card && !card->isHidden())
                titles.append(card->property("cardTitle").toString());
        columns.append(titles);
    }
    return columns;
}

void TicketFormScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

// Moves the same six cards between columns when the width crosses a limit; within one layout it
// returns at once, so a resize by dragging costs little. Cards keep their contents and their typed
// text, as only layout items are thrown away.
void TicketFormScreen::placeCards()
{
    const TicketFormLayout layout = ticketFormLayoutFor(width());
    // m_layout holds a value even before the first placing, so m_placed is needed to let that
    // first call through.
    if (m_placed && layout == m_layout)
        return;
    m_placed = true;
    m_layout = layout;
    // Deleting a layout item does not delete its widget: the cards stay children of the body and
    // go into the new columns below.
    while (QLayoutItem *item = m_columns->takeAt(0)) {
        if (QLayout *column = item->layout())
            while (QLayoutItem *inner = column->takeAt(0))
                delete inner;
        delete item;
    }
    // Each arrangement has to name all six cards, since a card left out would belong to no layout.
    QList<QList<QFrame *>> columns;
    switch (layout) {
    case TicketFormLayout::wide:
        columns = {{m_timelineCard, m_customerCard}, {m_detailsCard, m_costsCard}, {m_deviceCard, m_assignmentCard}};
        break;
    case TicketFormLayout::medium:
        columns = {{m_customerCard, m_deviceCard, m_assignmentCard}, {m_timelineCard, m_detailsCard, m_costsCard}};
        break;
    case TicketFormLayout::narrow:
        columns = {{m_timelineCard, m_customerCard, m_deviceCard, m_detailsCard, m_costsCard, m_assignmentCard}};
        break;
    }
    const bool narrow = layout == TicketFormLayout::narrow;
    for (QBoxLayout *pair : m_pairs)
        pair->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // On a narrow bar the delete and bench actions keep their icon, their words go to the tooltip.
    m_delete->setText(narrow ? QString() : m_delete->toolTip());
    m_work->setText(narrow ? QString() : m_work->toolTip());
    m_body->setMaximumWidth(layout == TicketFormLayout::wide ? 1600 : layout == TicketFormLayout::medium ? 1200 : 800);
    for (const QList<QFrame *> &cards : columns) {
        auto *column = new QVBoxLayout;
        column->setSpacing(16);
        for (QFrame *card : cards)
            column->addWidget(card);
        // Pushes the cards to the top when another column is taller.
        column->addStretch();
        m_columns->addLayout(column, 1);
    }
}

// Null until renderContact() has made the section for the first time. Ask for it anew each time,
// as the field goes with its section.
KorvanTextField *TicketFormScreen::alternativeField() const
{
    return m_contact ? m_contact->alternativeField() : nullptr;
}

// Knows only the fields of m_fields; the alternative number is not among them and has its own
// getter. An unknown label gives null.
KorvanTextField *TicketFormScreen::field(const QString &label) const
{
    for (KorvanTextField *text : m_fields)
        if (text->property("fieldLabel").toString() == label)
            return text;
    return nullptr;
}

// Brings all controls in line with the cubit's state and may run at any change, so each step must
// be harmless when repeated. It leaves the text fields of m_form alone, so typing that is not
// flushed yet survives.
void TicketFormScreen::render()
{
    const TicketModel &ticket = m_cubit->state().ticket;
    const bool stored = hasId(ticket);
    m_bar->setTitle((stored ? u"Modifica Ticket - Operatore: "_s : u"Nuovo Ticket - Operatore: "_s) +
                    ticket.createdByName.value_or(QString()));
    m_delete->setVisible(stored);
    // An open ticket or one waiting for parts can be taken in charge, one in progress can be
    // worked on, and any other status shows neither button.
    m_takeInCharge->setVisible(ticket.ticketStatus == TicketStatus::open ||
                               ticket.ticketStatus == TicketStatus::waitingForParts);
    m_work->setVisible(ticket.ticketStatus == TicketStatus::inProgress);
    m_chip->setText(ticketStatusName(ticket.ticketStatus).toUpper());
    m_chip->setStyleSheet(u"QLabel { color: white; font-weight: bold; background: %1; border-radius: 12px;"
                          " padding: 4px 10px; }"_s.arg(TicketStatusVisuals::of(ticket.ticketStatus).color.name()));

    m_timelineCard->setVisible(stored);
    // Built once, at the first render with an id: a new ticket gets its timeline right after it is
    // stored, and later renders find the column filled.
    if (stored && m_timelineColumn->isEmpty())
        m_timelineColumn->addWidget(new TicketTimelineSection(m_services.timeline, *ticket.id, m_timelineCard));

    m_customer->setSelectedCustomer(ticket.customer);
    renderContact();
    const bool transfer = ticket.ticketType == TicketType::dataTransfer;
    m_deviceTitle->setText(transfer ? u"Dispositivi"_s : u"Dispositivo"_s);
    // Keeps the title that cardColumns() reports equal to the one shown.
    m_deviceCard->setProperty("cardTitle", m_deviceTitle->text());
    showSourceBlock(transfer);
    renderModels();

    selectData(m_type, int(ticket.ticketType));
    selectData(m_status, int(ticket.ticketStatus));
    // A ticket without a warranty type shows as having none; the ticket itself is not changed by
    // this.
    selectData(m_warranty, int(ticket.warrantyType.value_or(WarrantyType::noWarranty)));
    m_warrantyRow->setVisible(ticket.ticketType == TicketType::repair);
    m_delivery->setText(deliveryText(ticket.estimatedDeliveryAt));
    m_clearDelivery->setVisible(ticket.estimatedDeliveryAt.has_value());
    {
        // Without the blocker, setChecked() would emit toggled and write the value back to the
        // cubit in the middle of a render.
        const QSignalBlocker quiet(m_courtesy);
        m_courtesy->setChecked(ticket.hasCourtesyDevice);
    }
    m_staffSection->setSelectedStaffId(ticket.assignedToId);
    m_files->setInputs(filesInputs());

    const bool saving = m_cubit->state().status == TicketFormStatus::saving;
    setButtonBusy(m_save, u"Salva ed Esci"_s, saving);
    m_receipt->setEnabled(stored);
}

// The source device's block opens and closes with a short size animation.
void TicketFormScreen::showSourceBlock(bool shown)
{
    // render() calls this at every change; without this test each of them would start the
    // animation again.
    if (shown == m_sourceShown)
        return;
    m_sourceShown = shown;
    // Stopping a run before its end does not emit finished, so the handler of a closing run cannot
    // hide a block that is being opened again.
    if (m_sourceAnimation)
        m_sourceAnimation->stop();
    const int full = m_sourceBlock->sizeHint().height();
    auto *animation = new QPropertyAnimation(m_sourceBlock, "maximumHeight", m_sourceBlock);
    animation->setDuration(kSourceBlockAnimationMs);
    animation->setStartValue(shown ? 0 : m_sourceBlock->height());
    animation->setEndValue(shown ? full : 0);
    // The height is capped before the block becomes visible, so an opening block starts at 0 and
    // does not flash at full size. A closing block starts from its present height and stays
    // visible until the end.
    m_sourceBlock->setMaximumHeight(shown ? 0 : m_sourceBlock->height());
    m_sourceBlock->setVisible(true);
    connect(animation, &QPropertyAnimation::finished, m_sourceBlock, [block = m_sourceBlock, shown] {
        // Lifts the cap again, so that the block can grow later with its contents.
        block->setMaximumHeight(QWIDGETSIZE_MAX);
        block->setVisible(shown);
    });
    m_sourceAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Makes the contact section again only when the channel or the customer's id has changed; at other
// changes the section stays, and with it the focus and the text typed there.
void TicketFormScreen::renderContact()
{
    const TicketModel &ticket = m_cubit->state().ticket;
    const std::optional<QString> customerId = ticket.customer ? ticket.customer->id : std::nullopt;
    if (m_contact && m_shownPreference == ticket.contactPreference && m_shownCustomerId == customerId)
        return;
    // Saves the typed number before its field is deleted; the new section receives it as its
    // starting text.
    if (KorvanTextField *old = alternativeField())
        m_alternativeText = old->text();
    delete m_contact;
    m_shownPreference = ticket.contactPreference;
    m_shownCustomerId = customerId;
    std::optional<ContactPreferenceCustomer> customer;
    if (ticket.customer)
        customer = ContactPreferenceCustomer{.phoneNumber = ticket.customer->phoneNumber,
                                             .alternativePhoneNumber = ticket.customer->alternativePhoneNumber,
                                             .email = ticket.customer->email};
    m_contact = new ContactPreferenceSection(
        {.selected = ticket.contactPreference,
         .onChanged = [this](ContactPreference chosen) { m_cubit->set(&TicketModel::contactPreference, chosen); },
         .customer = customer,
         .alternativeContact = m_alternativeText,
         .alwaysShowAlternative = true},
        m_customerCard);
    m_contactColumn->addWidget(m_contact);
}

// Makes both model sections again when a model or the kind of ticket changes. The key joins ids,
// names and kind: a repair with target id "7", name "A" and no source gives "7|A|||r".
void TicketFormScreen::renderModels()
{
    const TicketModel &ticket = m_cubit->state().ticket;
    const bool transfer = ticket.ticketType == TicketType::dataTransfer;
    // The kind belongs in the key because the label of the target section depends on it, even
    // while the models stay the same.
    const QString shown = ticket.targetModelId.value_or(QString()) + u'|' + ticket.targetModelName.value_or(QString()) +
                          u'|' + ticket.sourceModelId.value_or(QString()) + u'|' +
                          ticket.sourceModelName.value_or(QString()) + (transfer ? u"|t"_s : u"|r"_s);
    if (m_shownModels == shown)
        return;
    m_shownModels = shown;
    delete m_targetModel;
    m_targetModel = new SharedModelSection(
        {.selectedModelId = ticket.targetModelId,
         .selectedModelName = ticket.targetModelName,
         .label = transfer ? u"Dispositivo Target (Nuovo/Ricevente)"_s : u"Modello da Riparare"_s,
         .onModelSelected = [this](const QString &id, const QString &name) { m_cubit->updateTargetModel(id, name); }},
        m_services.products, m_deviceCard);
    m_targetColumn->addWidget(m_targetModel);
    delete m_sourceModel;
    m_sourceModel = new SharedModelSection(
        {.selectedModelId = ticket.sourceModelId,
         .selectedModelName = ticket.sourceModelName,
         .label = u"Modello Sorgente (Da cui copiare)"_s,
         .onModelSelected = [this](const QString &id, const QString &name) { m_cubit->updateSourceModel(id, name); }},
        m_services.products, m_sourceBlock);
    m_sourceColumn->insertWidget(1, m_sourceModel);
}

// A stored ticket gives its id and no quick save. A new one has no id yet and offers
// saveDraftForFiles() instead, which stores the ticket to obtain one. The customer's name serves
// as label, or "Nuovo Ticket" while there is none.
AttachmentsSectionInputs TicketFormScreen::filesInputs()
{
    const TicketModel &ticket = m_cubit->state().ticket;
    const bool stored = hasId(ticket);
    return {.parentId = stored ? ticket.id : std::nullopt,
            .label = ticket.customer && !ticket.customer->name.isEmpty() ? ticket.customer->name : u"Nuovo Ticket"_s,
            .onQuickSave = stored ? QuickSave() : QuickSave([this] { return saveDraftForFiles(); }),
            .customerId = ticket.customerId};
}

// Reacts once to each new status. A loaded ticket first gives its alternative number, then the
// files learn the id, and only then come the steps that may close the page.
void TicketFormScreen::onStatusChanged()
{
    const TicketFormState &state = m_cubit->state();
    if (state.status == TicketFormStatus::ready)
        showAlternativeNumber();
    tellFilesTheId();
    switch (state.status) {
    case TicketFormStatus::deleted:
        // Nothing of the page is used after this call, as closing may end it; keep it the last
        // step of its case.
        m_actions.close();
        return;
    case TicketFormStatus::success:
        if (m_actions.reloadList)
            m_actions.reloadList();
        openSuccessSheet();
        return;
    case TicketFormStatus::failure:
        SnackBar::show(this, state.errorMessage.value_or(u"Errore di salvataggio"_s), kSnackRed);
        return;
    default:
        return;
    }
}

// The files holder learns the ticket's id once it has one, and sends the files picked before that which the save
// did not take up itself.
void TicketFormScreen::tellFilesTheId()
{
    // The comparison with the holder's own parent id keeps the event from being sent again at
    // every later status.
    const TicketModel &ticket = m_cubit->state().ticket;
    if (hasId(ticket) && m_services.files && m_services.files->state().parentId != ticket.id)
        launch(m_services.files->add(ParentEntitySavedEvent{.parentId = *ticket.id}));
}

void TicketFormScreen::showAlternativeNumber()
{
    // The alternative number lives in the contact section, which is made again whenever the customer or
    // the channel changes: it takes the ticket's number once, the first time the ticket is there.
    if (m_alternativeShown)
        return;
    // Set for good, so a later return to the ready status does not replace a number the user has
    // typed meanwhile.
    m_alternativeShown = true;
    // Kept in the member as well as in the field, since the next rebuild of the contact section
    // starts from the member.
    m_alternativeText = m_cubit->state().ticket.alternativePhoneNumber.value_or(QString());
    if (KorvanTextField *alternative = alternativeField())
        alternative->setText(m_alternativeText);
}

// Has to run before any step that stores the ticket, or the last typing is missing from it. The
// alternative number is not part of m_form and is handed over separately; an emptied field is
// stored as an empty text.
void TicketFormScreen::flushFields()
{
    // Read before the flush, because a change of state can make renderContact() replace this
    // field.
    if (KorvanTextField *alternative = alternativeField())
        m_alternativeText = alternative->text();
    m_form->flush();
    m_cubit->set(&TicketModel::alternativePhoneNumber, m_alternativeText);
}

// Goes through all three fields without stopping at the first bad one, so each is validated in the
// same pass. The two labels must match those given in buildCostsCard().
bool TicketFormScreen::validateForm()
{
    bool valid = true;
    for (KorvanTextField *text : {alternativeField(), field(u"Preventivo Cliente (€)"_s), field(u"Nostro Costo (€)"_s)})
        if (text && !text->validate())
            valid = false;
    return valid;
}

void TicketFormScreen::saveAndExit()
{
    // A second press while a save is running does nothing, and a form that does not validate is
    // neither flushed nor sent.
    if (m_cubit->state().status == TicketFormStatus::saving || !validateForm())
        return;
    flushFields();
    // The files picked before the ticket had an id are part of its save: they follow it under that id also when the
    // page is left while the ticket is written.
    launch(m_cubit->saveTicket(m_services.files ? m_services.files->uploadOfPickedFiles()
                                                : TicketFormCubit::FilesUpload()));
}

// Stores the ticket without leaving the page, so that files have an id to belong to. It yields no
// id when a field does not validate.
QCoro::Task<std::optional<QString>> TicketFormScreen::saveDraftForFiles()
{
    const QPointer<TicketFormScreen> self = this;
    if (!validateForm())
        co_return std::nullopt;
    flushFields();
    // The coroutine keeps its own share of the cubit, which therefore outlives the page if that
    // closes during the wait; `self` tells afterwards whether the page is still there.
    const std::shared_ptr<TicketFormCubit> cubit = m_cubit;
    const std::optional<QString> id = co_await cubit->saveTicketDraft();
    if (id && self)
        tellFilesTheId();
    co_return std::optional<QString>(id);
}

// Starts from the ticket's date, or from now when it has none. A cancelled picker gives no value
// and leaves the date alone; removing it is the job of the clear button.
void TicketFormScreen::pickDelivery()
{
    const std::optional<QDateTime> current = m_cubit->state().ticket.estimatedDeliveryAt;
    if (!m_actions.pickDateTime)
        return;
    const QPointer<TicketFormScreen> self = this;
    const std::optional<QDateTime> chosen =
        m_actions.pickDateTime(this, current ? current->toLocalTime() : QDateTime::currentDateTime());
    if (chosen && self)
        m_cubit->set(&TicketModel::estimatedDeliveryAt, *chosen);
}

void TicketFormScreen::takeInCharge()
{
    if (!m_actions.actingMember)
        return;
    // The page may close while its picker waits (its save ended, a link opened another page): the picker goes with
    // it, and the action is a copy, as the page that holds it is gone too.
    const auto actingMember = m_actions.actingMember;
    const QPointer<TicketFormScreen> self = this;
    const std::optional<StaffMemberModel> member = actingMember(this);
    // Stops when the picker was cancelled, the page is gone or the ticket has no id. The order
    // counts: `self` is tested before m_cubit, a member of the page, is touched.
    if (!member || !self || !hasId(m_cubit->state().ticket))
        return;
    // Typed first, so that the step stores them and its answer does not put back the ticket without them.
    flushFields();
    // The workspace opens without waiting for the answer to this step. A member without an id is
    // passed on with an empty one.
    launch(m_cubit->takeInCharge(member->id.value_or(QString()), member->name));
    openWorkspace();
}

void TicketFormScreen::openWorkspace()
{
    const TicketModel &ticket = m_cubit->state().ticket;
    if (!hasId(ticket) || !m_actions.openWorkspace)
        return;
    // A copy, as `ticket` refers to the cubit's state, which flushFields() changes on the next
    // line.
    const QString id = *ticket.id;
    flushFields();
    const QPointer<TicketFormScreen> self = this;
    const std::shared_ptr<TrackingCubit> timeline = m_services.timeline;
    // The callback reloads the ticket's trackings, and only while the page still exists. It holds
    // its own share of the timeline cubit and reads nothing from the page.
    m_actions.openWorkspace([self, timeline, id] {
        if (self && timeline)
            launch(timeline->loadTrackings(id));
    });
}

void TicketFormScreen::askToDelete()
{
    const TicketModel &ticket = m_cubit->state().ticket;
    if (!hasId(ticket))
        return;
    const bool confirmed = ConfirmDialog::ask(
        this, {.title = u"Conferma Cancellazione"_s,
               .text = u"Sei sicuro di voler cancellare il ticket \"%1\"? Questa azione è irreversibile."_s.arg(
                   ticket.referenceId.value_or(QString())),
               .confirmLabel = u"Cancella Ticket"_s,
               .destructive = true});
    // The page is not closed here: that follows in onStatusChanged() once the status is deleted,
    // so a failed deletion leaves it open.
    if (confirmed)
        launch(m_cubit->deleteTicket());
}

// Serves both the receipt button and a finished save. Without a labelFormat action the sheet gets
// LabelFormat::none. Its callback closes the whole page, which is how "Salva ed Esci" comes to
// leave the form.
void TicketFormScreen::openSuccessSheet()
{
    const QPointer<TicketFormScreen> self = this;
    auto *sheet = new TicketSuccessSheet(
        m_cubit->state().ticket, m_actions.labelFormat ? m_actions.labelFormat() : LabelFormat::none,
        m_services.printer,
        [self] {
            if (self)
                self->m_actions.close();
        },
        this);
    deleteOnClose(sheet);
    sheet->open();
}

} // namespace korvan
