/*
 * Runs the editor page of one operation on top of a shared form state: the constructor builds the
 * widgets, subscribes to the form and starts loading, and from then on reactToState answers form
 * changes by syncing, closing the page or repainting it. Typed text travels the other way through
 * m_fields and its flush, while service lines reach the form through their own cubit. m_synced
 * holds flushes back until the operation is ready and the fields match it; m_closed ends the
 * page's life once. Saving, leaving and deleting start work in the form, and its later states
 * decide what happens to the page.
 */
#include "features/operations/ui/operation_form_screen.h"

#include "core/blocs/launch.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/forms/record_form_builder.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/attachments.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/blocs/operation_form_cubit.h"
#include "features/operations/models/financing_translations.h"
#include "features/operations/ui/operation_colours.h"
#include "features/operations/ui/operation_detail_sheet.h"
#include "features/operations/ui/operation_details_section.h"

#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNewOperationLabel = u"Nuova Pratica"_s;
// Base hues. What render paints as text, outline or glyph passes through readableHue first; the
// dialogs' title icons, the trash button and the financing snack bar take these values as they
// are.
const QColor kTeal(0x009688);
const QColor kOrange(0xFF9800);
const QColor kRed(0xE53935);

// The check of a success, the error mark of every other status.
KorvanIcon statusGlyph(OperationStatus status)
{
    return status == OperationStatus::success ? KorvanIcon::check : KorvanIcon::error;
}

// The format is a QDateTime pattern: 5 March 2024 at 09:07 gives "09:07" with "HH:mm" and
// "05/03/2024 09:07" with "dd/MM/yyyy HH:mm".
QString stamp(const QDateTime &moment, const char *format)
{
    return moment.toString(QString::fromLatin1(format));
}

} // namespace

// Full-strength status hue, before any adjustment to the theme. Callers must adapt it: under white
// text render darkens it through fillUnderWhite, and as text on the page openStatusSheet passes it
// through readableHue.
QColor operationEditorStatusColour(OperationStatus status)
{
    switch (status) {
    case OperationStatus::success:
        return QColor(0x4CAF50);
    case OperationStatus::waitingForAction:
        return QColor(0xFF9800);
    case OperationStatus::waitingForSupport:
        return QColor(0x2196F3);
    case OperationStatus::failure:
        return QColor(0xF44336);
    // A draft leaves the switch and takes the grey below, as would a value that has no case here.
    case OperationStatus::draft:
        break;
    }
    return QColor(0x9E9E9E);
}

// Asks what to do with unsaved edits and blocks until there is an answer. Each button stores its
// own action and accepts the dialog, "Annulla" included; a dialog that ends without being
// accepted, for instance with Escape, counts as cancel. The caller must check that its page still
// exists afterwards.
UnsavedChangesAction askUnsavedChanges(QWidget *parent)
{
    // The save that "Salva e chiudi" started may end while this waits, and close the page with the dialog.
    OwnedDialog<> dialog(parent);
    dialog->setObjectName(u"unsavedChangesDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*dialog, u"Modifiche non salvate"_s, DialogClose::none,
                                           DialogTitleIcon{.icon = KorvanIcon::warning, .colour = kOrange});
    column->addWidget(new PlainLabel(u"Ci sono modifiche non salvate. Cosa desideri fare?"_s, dialog.get()));
    auto *row = new QHBoxLayout;
    row->addStretch();
    // The click handlers write to this local by reference, which holds because run() below does
    // not return before the dialog has ended.
    UnsavedChangesAction answer = UnsavedChangesAction::cancel;
    const auto add = [&](const QString &label, UnsavedChangesAction action, const QString &name) {
        auto *button = new QPushButton(label, dialog.get());
        button->setObjectName(name);
        // Without this a QDialog would make one of its buttons the default, and Enter could pick
        // an answer nobody chose.
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, dialog.get(), [shown = dialog.get(), &answer, action] {
            answer = action;
            shown->accept();
        });
        row->addWidget(button);
        return button;
    };
    add(u"Annulla"_s, UnsavedChangesAction::cancel, u"leaveCancel"_s)->setFlat(true);
    // The answer that loses the edits reads in the theme's error colour on the dialog itself, beside the filled
    // answer that keeps them.
    QPushButton *discard = add(u"Chiudi senza salvare"_s, UnsavedChangesAction::discard, u"leaveDiscard"_s);
    discard->setFlat(true);
    discard->setProperty(kKorvanRoleProperty, kRoleDestructive);
    add(u"Salva e chiudi"_s, UnsavedChangesAction::saveAndClose, u"leaveSaveAndClose"_s);
    column->addLayout(row);
    return dialog.run() ? answer : UnsavedChangesAction::cancel;
}

// The order matters here: m_opensStored is worked out before id and operation are moved into
// initForm, the widgets exist before anything can call render, and the form is connected before
// loading starts so that no change is missed.
OperationFormScreen::OperationFormScreen(Services services, std::optional<QString> id,
                                         std::optional<OperationModel> operation, QWidget *parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_opensStored(id || operation),
      m_leaveQuestion(askUnsavedChanges)
{
    setObjectName(u"operationFormScreen"_s);
    // Spinner and editor are two pages of one stack, and render chooses between them. The editor
    // is fully built while the spinner shows, so the code that updates its widgets needs no check
    // for a loading page.
    m_pages = new QStackedLayout(this);
    m_loading = centredProgressSpinner(40, this);
    m_loading->setObjectName(u"operationLoading"_s);
    m_pages->addWidget(m_loading);
    m_editor = new QWidget(this);
    m_pages->addWidget(m_editor);
    auto *page = new QVBoxLayout(m_editor);
    page->setContentsMargins(0, 0, 0, 0);
    m_bar = new PageAppBar(
        {}, [this] { requestLeave(); }, this);
    page->addWidget(m_bar);

    // Spinner, icon and text sit side by side in the bar; renderIndicator shows the spinner in
    // place of the icon while an automatic save runs.
    m_indicator = new QWidget(m_bar);
    m_indicator->setObjectName(u"autoSaveIndicator"_s);
    auto *indicator = new QHBoxLayout(m_indicator);
    indicator->setContentsMargins(0, 0, 8, 0);
    m_indicatorSpinner = new ProgressSpinner(14, m_indicator);
    m_indicatorIcon = new PlainLabel(m_indicator);
    m_indicatorText = new PlainLabel(m_indicator);
    indicator->addWidget(m_indicatorSpinner);
    indicator->addWidget(m_indicatorIcon);
    indicator->addWidget(m_indicatorText);
    m_bar->addAction(m_indicator);
    m_save = new QToolButton(m_bar);
    m_save->setObjectName(u"operationSave"_s);
    m_save->setIcon(korvanIcon(KorvanIcon::save, QColor(0x1E88E5)));
    // False keeps the page open after the save; the wide button at the bottom passes true.
    connect(m_save, &QToolButton::clicked, this, [this] { saveOperation(false); });
    m_bar->addAction(m_save);
    m_delete = new QToolButton(m_bar);
    m_delete->setObjectName(u"operationDelete"_s);
    m_delete->setIcon(korvanIcon(KorvanIcon::trash, kRed));
    m_delete->setToolTip(u"Elimina pratica"_s);
    connect(m_delete, &QToolButton::clicked, this, [this] { confirmDelete(); });
    m_bar->addAction(m_delete);
    m_statusChip = new QPushButton(m_bar);
    m_statusChip->setObjectName(u"operationStatusChip"_s);
    connect(m_statusChip, &QPushButton::clicked, this, [this] { openStatusSheet(); });
    m_bar->addAction(m_statusChip);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"operationEditorScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *centre = new QWidget(scroll);
    auto *centreRow = new QHBoxLayout(centre);
    // The body's own margins are the page's: no second frame around them on a narrow window.
    centreRow->setContentsMargins(0, 0, 0, 0);
    // The cards' common parent. It has to be set before buildCards runs, because buildCard creates
    // its frames on m_body, and layoutCards later caps its width so that the cards do not stretch
    // across a very wide window.
    m_body = new QWidget(centre);
    centreRow->addWidget(m_body);
    scroll->setWidget(centre);
    page->addWidget(scroll, 1);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(16, 12, 16, 16);
    auto *stampsBox = new QWidget(m_body);
    stampsBox->setObjectName(u"operationTimestamps"_s);
    auto *stamps = new FlowLayout(stampsBox, 24);
    stamps->setContentsMargins(0, 0, 0, 0);
    m_created = iconTextLine(KorvanIcon::schedule, Qt::gray, {}, stampsBox);
    m_modified = iconTextLine(KorvanIcon::edit, Qt::gray, {}, stampsBox);
    stamps->addWidget(m_created.row);
    stamps->addWidget(m_modified.row);
    bodyColumn->addWidget(stampsBox);
    // Stays empty until layoutCards places the cards, which is why the cards are built first.
    m_grid = new QGridLayout;
    m_grid->setSpacing(16);
    bodyColumn->addLayout(m_grid);
    bodyColumn->addStretch();
    buildCards(m_body);

    m_saveAndClose = new QPushButton(u"Salva e chiudi"_s, this);
    m_saveAndClose->setObjectName(u"operationSaveAndClose"_s);
    m_saveAndClose->setMinimumHeight(48);
    // The spinner lies in a layout inside the button itself; render blanks the button's text while
    // it turns, so the two do not overlap.
    auto *saving = new QHBoxLayout(m_saveAndClose);
    m_saveAndCloseSpinner = new ProgressSpinner(20, Qt::white, m_saveAndClose);
    saving->addWidget(m_saveAndCloseSpinner, 0, Qt::AlignCenter);
    connect(m_saveAndClose, &QPushButton::clicked, this, [this] { saveOperation(true); });
    page->addWidget(m_saveAndClose);

    if (m_services.lifecycle) {
        connect(m_services.lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
            // A move to a state other than resumed may be the last chance to store edits, so the
            // shown text goes into the form first and the pending automatic save is then run at
            // once. Before the first sync the fields do not yet stand for the operation, and there
            // is nothing to store.
            if (state == AppLifecycleState::resumed || !m_synced)
                return;
            m_fields->flush();
            launch(m_services.form->flushAutoSave());
        });
    }
    // Connected before initForm, which may change the state while it is still being launched.
    connect(m_services.form.get(), &StateHolder::changed, this, [this] { reactToState(); });
    // The details section edits the lines cubit, not the form. This link copies the whole list
    // over after each change, so the form's details are current without a flush.
    connect(m_services.lines.get(), &StateHolder::changed, this,
            [this] { m_services.form->updateOperationDetailsList(m_services.lines->state().details); });
    // Gives the cards their first place, since resizeEvent has not run yet.
    layoutCards(width());
    launch(m_services.form->initForm(std::move(operation), std::move(id)));
    // Covers a form that is already ready at this point without reactToState having handled it;
    // m_synced keeps the first sync from running twice.
    if (m_services.form->state().status == OperationFormStatus::ready && !m_synced)
        showReadyOperation();
    render();
}

OperationFormScreen::~OperationFormScreen() = default;

// Builds the content of the four cards and binds the reference and the note to the form through
// m_fields. The cards get no position here: layoutCards gives them one. The customer picker and
// the attachments depend on optional services, so m_customer and m_filesCard must be tested before
// use elsewhere.
void OperationFormScreen::buildCards(QWidget *body)
{
    auto *customerContent = new QWidget(body);
    auto *customerColumn = new QVBoxLayout(customerContent);
    customerColumn->setContentsMargins(0, 0, 0, 0);
    if (m_services.customers) {
        m_customer = new SharedCustomerSection(
            *m_services.customers, m_services.form->state().operation.customer,
            [this](const CustomerModel &customer) { chooseCustomer(customer); }, customerContent);
        customerColumn->addWidget(m_customer);
    }
    // With this sync mode the page pushes the fields' text into the form by calling flush. Code
    // that reads the form's reference or note, or saves them, has to flush first.
    m_fields = std::make_unique<RecordFormBuilder<OperationModel>>(m_services.form->form(), *customerContent,
                                                                   FieldSync::onSave, TypedText::asTyped);
    // Every edit of the reference is flushed at once, so unsaved changes and automatic saving
    // follow the typing instead of waiting for a save.
    m_reference =
        m_fields->text(&OperationModel::reference, {.label = u"Riferimenti"_s,
                                                    .prefixIcon = KorvanIcon::tag,
                                                    .onChanged = [this](const QString &) { flushShownTexts(); }});
    m_reference->setObjectName(u"operationReference"_s);
    m_customerCard = buildCard(u"Cliente e Riferimento"_s, KorvanIcon::person, QColor(0x3F51B5), customerContent);

    m_note = new QPlainTextEdit(body);
    m_note->setObjectName(u"operationNote"_s);
    m_note->setPlaceholderText(u"Incolla seriali, ICCID, IBAN..."_s);
    // Room for fourteen lines of the page's font, whatever its size.
    m_note->setMinimumHeight(fontMetrics().lineSpacing() * 14);
    m_fields->area(&OperationModel::note, m_note);
    // Same immediate flush as the reference. Text that reaches the note before the first sync also
    // fires this signal, and flushShownTexts then ignores it.
    connect(m_note, &QPlainTextEdit::textChanged, this, &OperationFormScreen::flushShownTexts);
    m_financing = new QPushButton(u"Dati Finanziamento"_s, body);
    m_financing->setObjectName(u"financingButton"_s);
    m_financing->setAutoDefault(false);
    m_financing->setCursor(Qt::PointingHandCursor);
    connect(m_financing, &QPushButton::clicked, this, [this] { receiveFinancing(); });
    m_notesCard = buildCard(u"Note Interne"_s, KorvanIcon::notes, kTeal, m_note, m_financing);

    // Shares the lines cubit that the constructor links to the form; another instance here would
    // leave the form's details unchanged.
    m_details = new OperationDetailsSection(m_services.lines, m_services.lineServices, body);
    m_detailsCard = buildCard(u"Dettagli Servizi"_s, KorvanIcon::designServices, QColor(0xFF5722), m_details);

    QWidget *files = nullptr;
    if (m_services.files) {
        m_filesCard = new SharedAttachmentsSection(filesInputs(), m_services.files, m_services.attachments, body);
        files = m_filesCard;
    } else {
        // Without a files service the card still appears with a short notice, so layoutCards and
        // cardOrder can count on four cards.
        files = new PlainLabel(u"Allegati non disponibili"_s, body);
    }
    m_filesCardFrame = buildCard(u"Allegati e Documenti"_s, KorvanIcon::attachFile, QColor(0x673AB7), files);
}

// Wraps content in a titled frame and returns it unplaced. The optional control, such as the
// financing button, sits in the header beside the title. The colours set here are a start: render
// repaints title and icon from m_cardHeaders whenever the state or the palette changes.
QWidget *OperationFormScreen::buildCard(const QString &title, KorvanIcon icon, const QColor &colour, QWidget *content,
                                        QWidget *control)
{
    auto *card = new QFrame(m_body);
    card->setObjectName(u"operationCard"_s);
    // Read back by cardOrder, which has no other way from a frame to its title.
    card->setProperty("cardTitle", title);
    auto *column = new QVBoxLayout(card);
    // On a narrow window the header's control goes under the title rather than past the card's edge.
    auto *headerBox = new QWidget(card);
    auto *header = new FlowLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    auto *square = new PlainLabel(card);
    square->setObjectName(u"operationCardIcon"_s);
    square->setFixedSize(28, 28);
    square->setAlignment(Qt::AlignCenter);
    // The card's hue at alpha 40 of 255, written with its alpha first: the teal 009688 becomes
    // "#28009688", a faint tint that lets the page show through.
    square->setStyleSheet(u"background: %1; border-radius: 6px;"_s.arg(
        QColor(colour.red(), colour.green(), colour.blue(), 40).name(QColor::HexArgb)));
    header->addWidget(square);
    auto *label = new PlainLabel(title, card);
    // Keeps the unadjusted hue, so that each repaint starts from it and repeated theme changes do
    // not wear the colour down.
    m_cardHeaders.append({.title = label, .icon = square, .glyph = icon, .hue = colour});
    header->addWidget(label);
    if (control)
        header->addWidget(control);
    column->addWidget(headerBox);
    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    // The content was created on the page body; from here the card owns it and deletes it.
    content->setParent(card);
    column->addWidget(content);
    return card;
}

// Arranges the cards in three columns, two or one by the width of the page. It acts only when the
// width crosses into another class, so dragging the window edge within one class does not rebuild
// the grid.
void OperationFormScreen::layoutCards(int width)
{
    // Both limits are exclusive: a width of exactly kWideWidth still gets two columns, and exactly
    // kMediumWidth gets one.
    const int layoutClass = width > kWideWidth ? 2 : width > kMediumWidth ? 1 : 0;
    if (layoutClass == m_layoutClass)
        return;
    m_layoutClass = layoutClass;
    // Taking a card out of the grid neither deletes nor hides it; it stays a child of the body and
    // is placed again below.
    for (QWidget *card : {m_customerCard, m_notesCard, m_detailsCard, m_filesCardFrame})
        m_grid->removeWidget(card);
    // A grid keeps its column stretches after its widgets are gone. Going from three columns to
    // one without this reset, the empty second and third columns would still claim two thirds of
    // the width.
    for (int column = 0; column < 3; ++column)
        m_grid->setColumnStretch(column, 0);
    if (layoutClass == 2) {
        m_body->setMaximumWidth(1600);
        m_grid->addWidget(m_customerCard, 0, 0, Qt::AlignTop);
        m_grid->addWidget(m_notesCard, 0, 1, Qt::AlignTop);
        m_grid->addWidget(m_detailsCard, 0, 2, Qt::AlignTop);
        // Row 1, column 0, one row high and three columns wide: the attachments run under the
        // other three cards.
        m_grid->addWidget(m_filesCardFrame, 1, 0, 1, 3);
        for (int column = 0; column < 3; ++column)
            m_grid->setColumnStretch(column, 1);
    } else if (layoutClass == 1) {
        m_body->setMaximumWidth(1200);
        m_grid->addWidget(m_customerCard, 0, 0, Qt::AlignTop);
        m_grid->addWidget(m_notesCard, 0, 1, Qt::AlignTop);
        // With two columns the attachments come before the service details in the second row,
        // unlike the narrow layout, where the details come second and the attachments last.
        m_grid->addWidget(m_filesCardFrame, 1, 0, Qt::AlignTop);
        m_grid->addWidget(m_detailsCard, 1, 1, Qt::AlignTop);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
    } else {
        m_body->setMaximumWidth(800);
        // No top alignment here: alone in its row, a card has no taller neighbour to be lined up
        // with.
        m_grid->addWidget(m_customerCard, 0, 0);
        m_grid->addWidget(m_detailsCard, 1, 0);
        m_grid->addWidget(m_notesCard, 2, 0);
        m_grid->addWidget(m_filesCardFrame, 3, 0);
        m_grid->setColumnStretch(0, 1);
    }
}

// Card titles in reading order, taken from the grid itself and not from a list kept beside it.
// With two columns the cards sit at (0,0), (0,1), (1,0) and (1,1), which gives "Cliente e
// Riferimento", "Note Interne", "Allegati e Documenti", "Dettagli Servizi". It relies on
// layoutCards having placed the four cards.
QStringList OperationFormScreen::cardOrder() const
{
    QList<std::pair<std::pair<int, int>, QString>> placed;
    for (QWidget *card : {m_customerCard, m_notesCard, m_detailsCard, m_filesCardFrame}) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        m_grid->getItemPosition(m_grid->indexOf(card), &row, &column, &rowSpan, &columnSpan);
        placed.append({{row, column}, card->property("cardTitle").toString()});
    }
    // Pairs compare by row first and then by column; the title would matter only if two cards
    // shared a cell.
    std::sort(placed.begin(), placed.end());
    QStringList titles;
    for (const auto &entry : placed)
        titles.append(entry.second);
    return titles;
}

// A palette change may arrive while the constructor is still at work. The save button is created
// after the bar and the cards, so the test on it keeps render away from widgets that do not exist
// yet.
void OperationFormScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The hues deepen on a light theme and pale on a dark one: a new theme paints them anew.
    if (event->type() == QEvent::PaletteChange && m_saveAndClose)
        render();
}

void OperationFormScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCards(event->size().width());
}

// The one-time handover from loading to editing. Until m_synced is set at its end, text changes
// caused by the refill are not flushed back, so half-filled fields cannot overwrite what was just
// read.
void OperationFormScreen::showReadyOperation()
{
    const OperationModel &operation = m_services.form->state().operation;
    // Text typed while a new row was being created stays, the fields having been filled only where empty; a
    // stored operation's own text always wins over anything that reached a field before it was read.
    if (m_opensStored)
        m_fields->refill();
    // Read by its id, the operation brings its lines only now: the section starts from them, so that a line
    // added next joins them instead of replacing them.
    if (m_services.lines->state().details != operation.details)
        m_services.lines->replaceAll(operation.details);
    // From here typing reaches the form. The flush that follows hands over text entered in a new
    // operation while its row was being created, which the guard had held back.
    m_synced = true;
    m_fields->flush();
}

// Called by the customer picker. Before the first sync only the form learns of the customer:
// nothing is flushed or refilled, and text already typed stays in the fields.
void OperationFormScreen::chooseCustomer(const CustomerModel &customer)
{
    // The reference as shown goes first: one the editor made from the previous customer's phone is then made
    // again from this customer's, and the field shows it.
    flushShownTexts();
    m_services.form->updateCustomer(customer);
    if (m_synced)
        m_fields->refill();
}

// Pushes the shown texts into the form once they stand for the operation. Flushed earlier, the
// still empty fields of a stored operation could replace its reference and note.
void OperationFormScreen::flushShownTexts()
{
    if (m_synced)
        m_fields->flush();
}

// The single answer to form changes, in a fixed order: first sync, then attachments, then closing,
// then the failure message, then repainting. The attachments are updated even after m_closed is
// set, but nothing else on the page is.
void OperationFormScreen::reactToState()
{
    const OperationFormState &state = m_services.form->state();
    if (state.status == OperationFormStatus::ready && !m_synced)
        showReadyOperation();
    // The card follows the operation as it is now: a customer changed after the id was given receives the copies.
    if (m_filesCard)
        m_filesCard->setInputs(filesInputs());
    if (m_closed)
        return;
    // A success closes the page only if the save was asked to do so; a plain save also ends in
    // success and must leave it open. A discarded operation closes it in either case.
    if ((state.status == OperationFormStatus::success && m_closeAfterSave) ||
        state.status == OperationFormStatus::discarded) {
        // Set before the callback, so that a change announced while the page is closing does not
        // ask to close it again. The callback may take the page down, hence the return with no
        // member touched after it.
        m_closed = true;
        if (m_services.close)
            m_services.close();
        return;
    }
    if (state.status == OperationFormStatus::failure) {
        // The form may announce several changes while it stays failed, and the same message is
        // then shown once. Leaving the failure clears the memory: failure, saving and the same
        // failure again give two messages.
        if (m_toldFailure != state.errorMessage) {
            m_toldFailure = state.errorMessage;
            SnackBar::show(this, u"Si è verificato un errore. "_s + state.errorMessage.value_or(QString()), kSnackRed);
        }
    } else {
        m_toldFailure.reset();
    }
    render();
}

// Repaints the page from the form's state and the current theme, and can be repeated at will
// because it writes nothing to the form. The texts of the reference and the note are left out:
// they belong to m_fields, and rewriting them here would disturb typing.
void OperationFormScreen::render()
{
    const OperationFormState &state = m_services.form->state();
    const OperationModel &operation = state.operation;
    // A stored operation shows nothing that could be typed over until it has been read.
    const bool loading = m_opensStored && !m_synced && state.status == OperationFormStatus::loading;
    m_pages->setCurrentWidget(loading ? m_loading : m_editor);
    m_bar->setTitle(u"Addetto selezionato: "_s + operation.staffDisplayName.value_or(QString()));
    renderIndicator(state);
    renderTimestamps(state);
    // A manual and an automatic save both block the save and delete buttons, so neither starts on
    // top of a running save.
    const bool busy = state.status == OperationFormStatus::saving || state.isAutoSaving;
    m_save->setEnabled(state.hasUnsavedChanges && !busy);
    m_save->setToolTip(state.hasUnsavedChanges ? u"Salva modifiche"_s : u"Nessuna modifica da salvare"_s);
    m_delete->setEnabled(!busy);
    const QColor colour = operationEditorStatusColour(operation.status);
    const QString colourStyle = u"background: %1; color: white; border-radius: 14px; padding: 4px 12px;"_s;
    m_statusChip->setText(operationStatusLabel(operation.status) + u" ▾"_s);
    m_statusChip->setIcon(korvanIcon(statusGlyph(operation.status), Qt::white));
    m_statusChip->setStyleSheet(colourStyle.arg(fillUnderWhite(colour).name()));
    // Narrower than busy: an automatic save leaves the bottom button's text in place, and only a
    // save started by hand turns it into a spinner.
    const bool saving = state.status == OperationFormStatus::saving;
    m_saveAndClose->setText(saving ? QString() : u"Salva e chiudi"_s);
    m_saveAndCloseSpinner->setVisible(saving);
    m_saveAndClose->setStyleSheet(
        u"background: %1; color: white; font-weight: bold;"_s.arg(fillUnderWhite(colour).name()));
    for (QLabel *stamp : {m_created.text, m_modified.text})
        stamp->setStyleSheet(u"color: %1;"_s.arg(readableHue(QColor(Qt::gray), this).name()));
    // Outlined in the theme's divider: the desktop's mid tone vanishes on a dark page.
    const QString outline = u"#operationCard { border: 1px solid %1; border-radius: 12px; }"_s.arg(
        KorvanThemeContext::of(this).theme().divider.name());
    for (QWidget *card : {m_customerCard, m_notesCard, m_detailsCard, m_filesCardFrame})
        card->setStyleSheet(outline);
    for (const CardHeader &header : m_cardHeaders) {
        const QColor ink = readableHue(header.hue, this);
        header.title->setStyleSheet(u"font-weight: bold; color: %1;"_s.arg(ink.name()));
        setIconPixmap(*header.icon, header.glyph, 18, ink);
    }
    // Outlined in the note card's teal, so that it reads as the card's own action and not as the page's.
    const QColor teal = readableHue(kTeal, this);
    m_financing->setIcon(korvanIcon(KorvanIcon::qrCodeScanner, teal));
    m_financing->setStyleSheet(u"QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                               " border-radius: 8px; padding: 5px 12px; font-weight: bold; }"_s.arg(teal.name()));
    // The picker shows what the form holds, so a customer set or replaced there appears without a
    // new choice in the picker.
    if (m_customer)
        m_customer->setSelectedCustomer(operation.customer);
}

// Shows one save state, the first that applies: saving, failed, pending, saved, or nothing. The
// order matters, as several can hold together: edits left over after a failed automatic save read
// as an error, not as pending.
void OperationFormScreen::renderIndicator(const OperationFormState &state)
{
    QString text;
    QString tip;
    std::optional<KorvanIcon> glyph;
    // Read by scripts that wait for a save: "saving", "error", "pending", "saved" or empty.
    QString shown;
    QColor hue(Qt::gray);
    bool italic = false;
    if (state.isAutoSaving) {
        text = u"Salvataggio..."_s;
        tip = u"Salvataggio automatico in corso..."_s;
        italic = true;
        shown = u"saving"_s;
    } else if (state.autoSaveError) {
        text = u"Errore salvataggio"_s;
        tip = u"Errore salvataggio: "_s + *state.autoSaveError;
        hue = kRed;
        glyph = KorvanIcon::cloudOff;
        shown = u"error"_s;
    } else if (state.hasUnsavedChanges) {
        text = u"In modifica..."_s;
        tip = u"Modifiche non salvate (salvataggio a breve...)"_s;
        hue = kOrange;
        shown = u"pending"_s;
    } else if (state.lastSavedAt) {
        text = u"Salvato "_s + stamp(*state.lastSavedAt, "HH:mm");
        tip = u"Ultimo salvataggio alle "_s + stamp(*state.lastSavedAt, "HH:mm:ss");
        hue = QColor(0x4CAF50);
        glyph = KorvanIcon::cloudDone;
        shown = u"saved"_s;
    }
    // The glyphs take the hue of their words, deepened or paled for the theme like the words.
    const QColor ink = readableHue(hue, this);
    m_indicatorText->setText(text);
    m_indicatorText->setStyleSheet(u"color: %1;%2"_s.arg(ink.name(), italic ? u" font-style: italic;"_s : QString()));
    // Pending edits have no glyph and get a plain dot instead. The saving state comes through here
    // too, but its icon is hidden below in favour of the spinner.
    if (glyph)
        setIconPixmap(*m_indicatorIcon, *glyph, 16, ink);
    else
        m_indicatorIcon->setPixmap(outlinePixmap(u"<circle cx='12' cy='12' r='5' fill='C'/>"_s, 16, ink));
    m_indicatorIcon->setVisible(!state.isAutoSaving);
    m_indicatorSpinner->setVisible(state.isAutoSaving);
    m_indicator->setToolTip(plainToolTip(tip));
    m_indicator->setProperty("autoSaveState", shown);
    m_indicator->setVisible(!text.isEmpty());
}

// The last change falls back from this session's save to the stored update time and then to the
// creation time, so an operation created and not touched since shows the same moment on both
// lines. A line without a moment is hidden.
void OperationFormScreen::renderTimestamps(const OperationFormState &state)
{
    const std::optional<QDateTime> created = state.operation.createdAt;
    const std::optional<QDateTime> modified = state.lastSavedAt           ? state.lastSavedAt
                                              : state.operation.updatedAt ? state.operation.updatedAt
                                                                          : created;
    const auto show = [](const IconTextLine &line, const std::optional<QDateTime> &moment, const QString &words,
                         const QString &tip) {
        line.row->setVisible(moment.has_value());
        line.text->setText(moment ? words + stamp(*moment, "dd/MM/yyyy HH:mm") : QString());
        line.row->setToolTip(plainToolTip(moment ? tip + stamp(*moment, "dd/MM/yyyy HH:mm:ss") : QString()));
    };
    show(m_created, created, u"Creata: "_s, u"Creata il "_s);
    show(m_modified, modified, u"Ultima modifica: "_s, u"Ultima modifica il "_s);
}

// Answers the bar's back action. The flush comes first so that the last typed text counts as an
// unsaved change; without it the page could close over it.
void OperationFormScreen::requestLeave()
{
    if (m_closed)
        return;
    flushShownTexts();
    const OperationFormState &state = m_services.form->state();
    if (!state.hasUnsavedChanges) {
        // No files service counts as no files. With files attached, even an otherwise untouched
        // draft is kept.
        const bool noFiles = !m_services.files || m_services.files->state().allFiles().empty();
        // A new operation in which nothing was entered takes its empty row with it.
        if (m_services.form->isUntouchedDraft() && noFiles) {
            // The page does not close here: it closes when the form reports the operation as
            // discarded, through reactToState.
            launch(m_services.form->discardAndExit());
            return;
        }
        m_closed = true;
        if (m_services.close)
            m_services.close();
        return;
    }
    (void)askAboutUnsavedEdits();
}

// Tells whether the program may close as far as this page is concerned; false means the user chose
// to stay. Unlike requestLeave it neither closes the page nor discards an untouched draft.
bool OperationFormScreen::askBeforeClosingProgram()
{
    if (m_closed)
        return true;
    flushShownTexts();
    return !m_services.form->state().hasUnsavedChanges || askAboutUnsavedEdits();
}

// Puts the question and carries out the answer. True means the user agreed to leave, false that
// the page stays: on cancel, or when "Salva e chiudi" is followed by a refusal to save without
// details.
bool OperationFormScreen::askAboutUnsavedEdits()
{
    const QPointer<OperationFormScreen> self = this;
    const UnsavedChangesAction answer = m_leaveQuestion(this);
    // The question waits in its own event loop, in which the page can be deleted. Then nothing is
    // left to keep open, and no member may be touched.
    if (!self)
        return true;
    if (answer == UnsavedChangesAction::saveAndClose)
        return saveOperation(true);
    if (answer == UnsavedChangesAction::discard) {
        launch(m_services.form->discardAndExit());
        return true;
    }
    return false;
}

// True only on explicit consent to save without service lines. Like the other questions it can
// outlast the page, so saveOperation checks for that before it goes on.
bool OperationFormScreen::askEmptyDetails()
{
    return ConfirmDialog::ask(
        this, {.title = u"Dettagli operazione vuoti"_s,
               .text = u"Non hai inserito alcun dettaglio per questa operazione.\n\n"
                       "Vuoi procedere comunque a salvare e uscire, oppure annullare per aggiungerli?"_s,
               .confirmLabel = u"Salva e chiudi comunque"_s,
               .titleIcon = DialogTitleIcon{.icon = KorvanIcon::warning, .colour = kOrange}});
}

// Starts a save and returns whether it was started, not whether it succeeded: the outcome arrives
// later through reactToState. False means that the user turned back at the empty details question
// or that the page is gone.
bool OperationFormScreen::saveOperation(bool close)
{
    const QPointer<OperationFormScreen> self = this;
    // Asked before anything is changed, so a refusal leaves the page as it was. No flush is needed
    // for this test, because the lines reach the form as they change. A save that keeps the page
    // open does not ask.
    if (close && m_services.form->state().operation.details.isEmpty()) {
        const bool goOn = askEmptyDetails();
        if (!self || !goOn)
            return false;
    }
    // Set before the save starts, as reactToState reads it when success arrives. Assigning it in
    // both cases also lets a plain save cancel an earlier wish to close.
    m_closeAfterSave = close;
    m_fields->flush();
    // The save keeps the status the operation already has; a new one comes from the status sheet.
    const OperationStatus status = m_services.form->state().operation.status;
    m_services.form->set(&OperationModel::status, status);
    launch(m_services.form->saveOperation(status));
    return true;
}

// Deletes after a confirmation. The page may have gone while the question was open, so the pointer
// is tested before the form is reached.
void OperationFormScreen::confirmDelete()
{
    const QPointer<OperationFormScreen> self = this;
    const bool confirmed = ConfirmDialog::ask(
        this, {.title = u"Conferma eliminazione"_s,
               .text = u"Sei sicuro di voler eliminare definitivamente questa pratica?\nL'azione è irreversibile."_s,
               .confirmLabel = u"Elimina Pratica"_s,
               .destructive = true,
               .titleIcon = DialogTitleIcon{.icon = KorvanIcon::warning, .colour = kRed}});
    if (self && confirmed)
        launch(m_services.form->deleteCurrentOperation());
}

// Lists the statuses and puts the chosen one into the form, without saving it by hand; the chip
// follows through render. It returns while the sheet is still open, and the sheet deletes itself
// on closing, so a caller must not keep the pointer beyond that.
QDialog *OperationFormScreen::openStatusSheet()
{
    auto *sheet = new QDialog(this);
    deleteOnClose(sheet);
    sheet->setObjectName(u"operationStatusSheet"_s);
    QVBoxLayout *column = buildDialogFrame(*sheet, u"Seleziona Stato Pratica"_s, DialogClose::button);
    auto *divider = new QFrame(sheet);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    const OperationStatus current = m_services.form->state().operation.status;
    for (const OperationStatus status : allOperationStatuses()) {
        const QColor colour = operationEditorStatusColour(status);
        const bool chosen = status == current;
        auto *row = new QPushButton(operationStatusLabel(status), sheet);
        row->setObjectName(u"statusRow"_s);
        row->setAutoDefault(false);
        row->setCursor(Qt::PointingHandCursor);
        QLabel *mark = nullptr;
        if (chosen) {
            // A push button draws its icon and text on the left here; a layout of its own holds
            // the check at its right edge.
            auto *trailing = new QHBoxLayout(row);
            trailing->setContentsMargins(0, 0, 8, 0);
            trailing->addStretch();
            mark = new PlainLabel(row);
            mark->setObjectName(u"statusChosenMark"_s);
            trailing->addWidget(mark);
        }
        // Rows of a list, not buttons: only the current one is tinted, with its check at the end. The hue follows
        // the theme, should it change while the sheet is open.
        const auto restyle = [row, mark, status, colour, chosen] {
            const QColor ink = readableHue(colour, row);
            // Alpha 26 of 255: the success green 4CAF50 becomes "#1a4caf50". The current row wears
            // the tint permanently, the others while the pointer is over them.
            const QString tint = QColor(colour.red(), colour.green(), colour.blue(), 26).name(QColor::HexArgb);
            row->setIcon(korvanIcon(statusGlyph(status), ink));
            row->setStyleSheet(
                u"QPushButton { text-align: left; padding: 10px 8px; border: none; border-radius: 8px;"
                " background: %1; color: %2; font-weight: %3; } QPushButton:hover { background: %4; }"_s.arg(
                    chosen ? tint : u"transparent"_s, chosen ? ink.name() : u"palette(text)"_s,
                    chosen ? u"bold"_s : u"normal"_s, tint));
            if (mark)
                setIconPixmap(*mark, KorvanIcon::check, 18, ink);
        };
        restyle();
        followKorvanTheme(*row, restyle);
        const QPointer<OperationFormScreen> self = this;
        // Picking the current status again also sets it and closes the sheet. The guarded pointer
        // covers a page that went away first.
        connect(row, &QPushButton::clicked, sheet, [self, sheet, status] {
            if (self)
                self->m_services.form->set(&OperationModel::status, status);
            sheet->accept();
        });
        column->addWidget(row);
    }
    sheet->open();
    return sheet;
}

// Asks for financing data and merges the answers into the note. Without that service the button
// does nothing.
void OperationFormScreen::receiveFinancing()
{
    if (!m_services.askFinancing)
        return;
    const QPointer<OperationFormScreen> self = this;
    // Each answer goes into the note as it stands when the answer arrives, and on to the operation at once.
    m_services.askFinancing(this, [self](const QString &noteText) {
        // The answer comes later, possibly after the page was closed and deleted.
        if (!self)
            return;
        self->m_note->setPlainText(FinancingTranslations::mergeIntoNote(self->m_note->toPlainText(), noteText));
        self->m_fields->flush();
        SnackBar::show(self, u"Dati finanziamento inseriti nelle note!"_s, kTeal, std::chrono::seconds(3));
    });
}

// What the attachments card needs to know about the operation, built afresh on each form change.
// The label is the customer's name, or "Nuova Pratica" when there is no customer or the name is
// empty.
AttachmentsSectionInputs OperationFormScreen::filesInputs()
{
    const OperationModel &operation = m_services.form->state().operation;
    const bool named = operation.customer && !operation.customer->name.isEmpty();
    return {.parentId = operation.id,
            .label = named ? operation.customer->name : kNewOperationLabel,
            .onQuickSave = [this] { return quickSave(); },
            .customerId = operation.customerId};
}

// Saves for the attachments card and gives back the id the form holds afterwards, or none if the
// page went away meanwhile. It keeps the current status and asks nothing about empty details, and
// it leaves m_closeAfterSave as it is.
QCoro::Task<std::optional<QString>> OperationFormScreen::quickSave()
{
    const QPointer<OperationFormScreen> self = this;
    m_fields->flush();
    // The coroutine's own share of the form: the page may be destroyed during the wait, and its
    // members with it, but the form must last until the save has finished.
    const std::shared_ptr<OperationFormCubit> form = m_services.form;
    co_await form->saveOperation(form->state().operation.status);
    if (!self)
        co_return std::nullopt;
    co_return form->state().operation.id;
}

} // namespace korvan
