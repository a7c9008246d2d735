/*
 * Runs the form that ships several tickets with one transport document. The cubit owns the
 * document and the status; fields write their edits to it, its changed signal brings the new state
 * back, and render() compares that with the previous one, so that messages and closing happen once
 * per transition. Showing the dialog starts the loading of the repair centres, choosing a centre
 * opens the choice of its location, and submit() checks the form before it asks for the shipment.
 * The dialog closes itself only when the state turns to success.
 */
#include "features/tickets/ui/ticket_shipping_modal.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/utils/amount_parser.h"
#include "core/widgets/busy_icon_button.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/eliding_line_edit.h"
#include "core/widgets/korvan_drop_down_field.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/tickets/blocs/ticket_shipping_cubit.h"
#include "features/tickets/data/ticket_shipping_pdf_service.h"
#include "features/tickets/ticket_shipping_services.h"
#include "features/tickets/ui/quick_provider_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSize>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBusyHeight = 200;
constexpr int kButtonHeight = 54;
// Reach of the document date on each side of today.
constexpr int kDateRangeDays = 365;
constexpr int kMinimumWidth = 420;
constexpr QSize kStartSize(560, 760);
constexpr int kSectionGap = 14;
constexpr int kSectionIcon = 16;
const QString kRequired = u"Campo obbligatorio"_s;
const QString kUnreadableWeight = u"Peso non valido: scrivi un numero, per esempio 2,5"_s;

// A section's title: a grey icon, then the title upper-cased, small, bold and letter-spaced.
QWidget *sectionTitle(const QString &text, KorvanIcon icon, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *mark = new PlainLabel(line);
    auto *title = new PlainLabel(text.toUpper(), line);
    title->setObjectName(u"sectionTitle"_s);
    // Run again at each theme switch, with line as the widget followed; the labels it captures are
    // children of line and live as long. HexArgb keeps the alpha of the muted colour, which a
    // plain #RRGGBB name would drop.
    followKorvanTheme(*line, [line, mark, title, icon] {
        const QColor grey = KorvanThemeContext::of(line).roles().mutedText;
        mark->setPixmap(korvanIconPixmap(icon, kSectionIcon, grey));
        title->setStyleSheet(
            u"color: %1; font-weight: bold; font-size: 11px; letter-spacing: 1px;"_s.arg(grey.name(QColor::HexArgb)));
    });
    row->addWidget(mark);
    row->addWidget(title, 1);
    return line;
}

// Starts hidden. submit() shows or hides it with each attempt, and a choice in its drop-down hides
// it at once.
QLabel *errorLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new PlainLabel(kRequired, parent);
    label->setObjectName(objectName);
    label->setStyleSheet(u"color: #D32F2F; font-size: 11px;"_s);
    label->hide();
    return label;
}

// A required drop-down under its label, which stays in view once a choice is made; empty until then.
KorvanDropDownField *choiceField(QWidget *parent, const QString &objectName, const QString &label, KorvanIcon icon)
{
    // Two object names come from one: "providerChoice" names the combo box itself and
    // "providerChoiceField" the labelled field around it.
    auto *field = new KorvanDropDownField(label, icon, parent);
    field->setObjectName(objectName + u"Field"_s);
    field->box()->setObjectName(objectName);
    field->box()->setAccessibleName(label);
    return field;
}

// One entry per item, showing its name and standing for its id, none chosen.
template<typename Items>
void fillChoices(QComboBox *box, const Items &items)
{
    // Clearing and refilling move the current index several times; blocked, none of these steps
    // reaches a listener as a choice.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const auto &item : items)
        box->addItem(item.name, item.id.value_or(QString()));
    // A combo box selects the first entry added to an empty list. Without this step a centre would
    // look chosen while the document holds none.
    box->setCurrentIndex(-1);
}

// Empty is no weight; otherwise the shared amount reading ("2,5", "2.5").
std::optional<QString> weightProblem(const QString &text)
{
    // Both an empty field and a readable amount return no problem, which lets the form be
    // submitted without a weight.
    if (text.trimmed().isEmpty() || parseAmount(text))
        return std::nullopt;
    return kUnreadableWeight;
}

// An unreadable count is one parcel.
FieldText<qint64> packageText()
{
    // "3" is read as 3, while "abc" or an empty field becomes 1. The result always holds a value,
    // so each edit is written to the document.
    return {.show = [](const qint64 &count) { return QString::number(count); },
            .read =
                [](const QString &text) {
                    bool ok = false;
                    const qint64 count = text.trimmed().toLongLong(&ok);
                    return std::optional(ok ? count : 1);
                }};
}

// An empty field is no weight; a weight not yet readable leaves the one before.
FieldText<std::optional<double>> weightText()
{
    // The reader has two levels of optional. An empty outer one means the text is not to be
    // stored; a filled outer one around an empty weight means the weight is removed. "2,5" stores
    // 2.5, blank text clears the weight, and unreadable text stores nothing.
    return {.show =
                [](const std::optional<double> &weight) {
                    return weight ? TicketShippingPdfService::weightText(*weight) : QString();
                },
            .read = [](const QString &text) -> std::optional<std::optional<double>> {
                // The explicit inner type matters: returning std::nullopt here would mean "do not
                // store", and the old weight would survive an emptied field.
                if (text.trimmed().isEmpty())
                    return std::optional<double>();
                if (const std::optional<double> kilograms = parseAmount(text))
                    return kilograms;
                return std::nullopt;
            }};
}

} // namespace

// The cubit is borrowed and must outlive the dialog. Without a given askForCentre the dialog falls
// back to QuickProviderDialog; passing one replaces that question. m_shown starts as a copy of the
// current state, so later changes have something to be compared with.
TicketShippingModal::TicketShippingModal(TicketShippingCubit *cubit, QStringList ticketIds, QWidget *parent,
                                         AskForCentre askForCentre)
    : QDialog(parent),
      m_cubit(cubit),
      m_ticketIds(std::move(ticketIds)),
      m_askForCentre(askForCentre ? std::move(askForCentre) : AskForCentre(&QuickProviderDialog::ask)),
      m_shown(cubit->state())
{
    setObjectName(u"ticketShippingModal"_s);
    QVBoxLayout *column = buildDialogFrame(*this, u"Spedizione Multipla"_s, DialogClose::none,
                                           DialogTitleIcon{.icon = KorvanIcon::locationOn,
                                                           .colour = KorvanThemeContext::of(this).accent(),
                                                           .badge = true});
    auto *count = new PlainLabel(QString::number(m_ticketIds.size()) + u" ticket pronti per il laboratorio"_s, this);
    count->setObjectName(u"ticketCount"_s);
    followKorvanTheme(*count, [count] {
        count->setStyleSheet(
            u"color: %1;"_s.arg(KorvanThemeContext::of(count).roles().mutedText.name(QColor::HexArgb)));
    });
    column->addWidget(count);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    m_pages = new QStackedWidget(this);
    // Page 0 is the spinner and page 1 the form; render() selects them by these numbers, so the
    // order of the two addWidget calls counts.
    QWidget *busy = centredProgressSpinner(32, m_pages);
    busy->setMinimumHeight(kBusyHeight);
    m_pages->addWidget(busy);
    auto *scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form narrows with the window; it never scrolls sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    // Must come before the first render(), which uses the widgets created here without checking
    // them for null.
    buildForm(form);
    scroll->setWidget(form);
    m_pages->addWidget(scroll);
    column->addWidget(m_pages, 1);
    setMinimumWidth(kMinimumWidth);
    resize(kStartSize);

    // The shown state is copied aside before it is replaced, as render() needs both to tell a
    // transition from a state that merely persists.
    connect(m_cubit, &StateHolder::changed, this, [this] {
        const TicketShippingState previous = m_shown;
        m_shown = m_cubit->state();
        render(previous);
    });
    // Old and new state are the same here, so no message is shown and the dialog does not accept
    // itself; the drop-downs are still filled because render() also looks at their counts.
    render(m_shown);
}

// Creates the widgets and their connections, while render() later decides what is visible and
// chosen. Text fields go through m_fields straight into the cubit's document; the drop-downs, the
// date and the number switch call the cubit themselves.
void TicketShippingModal::buildForm(QWidget *form)
{
    const ShippingDocumentModel &document = m_cubit->state().document;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(8);
    // Each field starts from the new document and hands every edit, as typed, to it at once.
    m_fields = std::make_unique<RecordFormBuilder<ShippingDocumentModel>>(m_cubit->document(), *form, FieldSync::onEdit,
                                                                          TypedText::asTyped);

    column->addWidget(sectionTitle(u"Destinatario"_s, KorvanIcon::business, form));
    auto *providerRow = new QHBoxLayout;
    KorvanDropDownField *providerField =
        choiceField(form, u"providerChoice"_s, u"Seleziona Centro Riparazioni"_s, KorvanIcon::storefront);
    m_providers = providerField->box();
    providerRow->addWidget(providerField, 1);
    auto *add = new QToolButton(form);
    add->setObjectName(u"addCentre"_s);
    add->setIcon(korvanIcon(KorvanIcon::add, QColor(0xFF1976D2)));
    add->setAccessibleName(u"Aggiungi nuovo centro riparazioni"_s);
    add->setToolTip(u"Aggiungi nuovo centro riparazioni"_s);
    providerRow->addWidget(add, 0, Qt::AlignBottom);
    column->addLayout(providerRow);
    m_providerError = errorLabel(form, u"providerError"_s);
    column->addWidget(m_providerError);
    // activated is emitted for a user's choice only, so render() can set the index without
    // selecting the centre a second time. The entry's data is the centre's id.
    connect(m_providers, &QComboBox::activated, this, [this](int index) {
        m_providerError->hide();
        m_cubit->selectProvider(m_providers->itemData(index).toString());
    });
    connect(add, &QToolButton::clicked, this, &TicketShippingModal::addCentre);

    // A block of its own, so that render() can hide the drop-down and its error together while no
    // centre is chosen.
    m_locationBlock = new QWidget(form);
    auto *locationColumn = new QVBoxLayout(m_locationBlock);
    locationColumn->setContentsMargins(0, 0, 0, 0);
    KorvanDropDownField *locationField =
        choiceField(m_locationBlock, u"locationChoice"_s, u"Sede di destinazione"_s, KorvanIcon::locationOn);
    m_locations = locationField->box();
    locationColumn->addWidget(locationField);
    m_locationError = errorLabel(m_locationBlock, u"locationError"_s);
    locationColumn->addWidget(m_locationError);
    column->addWidget(m_locationBlock);
    // As with the centre, only the user's own choice arrives here, not the index set by render().
    connect(m_locations, &QComboBox::activated, this, [this](int index) {
        m_locationError->hide();
        m_cubit->selectLocation(m_locations->itemData(index).toString());
    });

    column->addSpacing(kSectionGap);
    column->addWidget(sectionTitle(u"Dati Documento"_s, KorvanIcon::receipt, form));
    auto *numberRow = new QHBoxLayout;
    m_autoNumberText = new PlainLabel(u"Numero auto-generato alla conferma"_s, form);
    // The notice and the manual number field share this row; render() shows one of them according
    // to the automatic numbering.
    numberRow->addWidget(m_autoNumberText, 1);
    m_number = m_fields->text(&ShippingDocumentModel::docNumber,
                              {.label = u"Numero DDT"_s, .hint = u"Inserimento manuale"_s}, numberRow);
    m_number->setObjectName(u"docNumber"_s);
    numberRow->setStretchFactor(m_number, 1);
    auto *autoColumn = new QVBoxLayout;
    auto *autoLabel = new PlainLabel(u"Auto"_s, form);
    autoLabel->setStyleSheet(u"font-weight: bold; font-size: 11px;"_s);
    autoColumn->addWidget(autoLabel);
    m_autoNumber = new QCheckBox(form);
    m_autoNumber->setObjectName(u"autoNumber"_s);
    m_autoNumber->setAccessibleName(u"Auto"_s);
    autoColumn->addWidget(m_autoNumber);
    numberRow->addLayout(autoColumn);
    column->addLayout(numberRow);
    // toggled also fires when code changes the box, which is why render() blocks the box's signals
    // while it copies the state into it.
    connect(m_autoNumber, &QCheckBox::toggled, this, [this](bool on) { m_cubit->toggleAutoNumber(on); });

    auto *dateRow = new QHBoxLayout;
    auto *dateIcon = new PlainLabel(form);
    dateIcon->setObjectName(u"docDateIcon"_s);
    setThemedIconPixmap(*dateIcon, KorvanIcon::calendar, 20,
                        [](const KorvanThemeContext &theme) { return theme.secondaryText(); });
    dateRow->addWidget(dateIcon);
    dateRow->addWidget(new PlainLabel(u"Data Documento"_s, form));
    m_date = new QDateEdit(form);
    m_date->setObjectName(u"docDate"_s);
    setDayCalendarPopup(*m_date);
    m_date->setDisplayFormat(u"dd/MM/yyyy"_s);
    // On 10 June 2025 the field takes dates from 10 June 2024 to 10 June 2026. The range is set
    // before the date, and a date outside it would be brought to the nearest end.
    const QDate today = QDate::currentDate();
    m_date->setDateRange(today.addDays(-kDateRangeDays), today.addDays(kDateRangeDays));
    m_date->setDate(document.docDate.date());
    dateRow->addWidget(m_date, 1);
    column->addLayout(dateRow);
    // Connected after the initial setDate, so opening the form does not write the date back. A
    // picked day is stored as midnight local time, which drops the time the document had before.
    connect(m_date, &QDateEdit::userDateChanged, this,
            [this](QDate day) { m_cubit->set(&ShippingDocumentModel::docDate, QDateTime(day, QTime(0, 0))); });

    column->addSpacing(kSectionGap);
    column->addWidget(sectionTitle(u"Dettagli Trasporto"_s, KorvanIcon::inventory, form));
    auto *transportRow = new QHBoxLayout;
    column->addLayout(transportRow);
    m_packages = m_fields->textOf(&ShippingDocumentModel::packageCount, packageText(),
                                  {.label = u"N. Colli"_s, .keyboardType = KeyboardType::number}, transportRow);
    m_packages->setObjectName(u"packageCount"_s);
    // The weight says what is wrong with it at every edit, not only once the document is confirmed.
    m_weight = m_fields->textOf(&ShippingDocumentModel::weight, weightText(),
                                {.label = u"Peso"_s,
                                 .onChanged =
                                     [this](const QString &) {
                                         // The field is assigned only when textOf returns; a
                                         // change reported while it is still being built finds a
                                         // null pointer here.
                                         if (m_weight)
                                             m_weight->validate();
                                     },
                                 .validator = &weightProblem},
                                transportRow);
    m_weight->setObjectName(u"weight"_s);
    // The unit is shown as a suffix of the editor and is not part of the text, so the weight
    // reader gets the number alone. An editor of another type goes without it.
    if (auto *line = qobject_cast<ElidingLineEdit *>(m_weight->editor()))
        line->setSuffix(u"Kg"_s);
    transportRow->setStretchFactor(m_packages, 1);
    transportRow->setStretchFactor(m_weight, 1);
    m_reason = m_fields->text(&ShippingDocumentModel::shippingReason, {.label = u"Causale Trasporto"_s});
    m_reason->setObjectName(u"shippingReason"_s);
    m_notes = m_fields->text(&ShippingDocumentModel::notes, {.label = u"Aspetto Beni (es. Scatola, Busta)"_s});
    m_notes->setObjectName(u"notes"_s);

    m_ship = new QPushButton(u"GENERA DDT E SPEDISCI"_s, form);
    m_ship->setObjectName(u"shipButton"_s);
    m_ship->setMinimumHeight(kButtonHeight);
    m_ship->setIconSize(QSize(22, 22));
    followKorvanTheme(*m_ship, [this] {
        const KorvanColorScheme &scheme = KorvanThemeContext::of(m_ship).theme().scheme;
        // The icon is set only while idle: a busy button keeps its spinner until it is idle again.
        if (m_ship->isEnabled())
            m_ship->setIcon(korvanIcon(KorvanIcon::localShipping, scheme.onPrimary));
        // The disabled shade is derived from the primary colour, so the button keeps its theme
        // while a shipment is in progress.
        m_ship->setStyleSheet(u"QPushButton { font-weight: bold; background: %1; color: %2; border: none;"
                              " border-radius: 12px; } QPushButton:disabled { background: %3; }"_s.arg(
                                  scheme.primary.name(), scheme.onPrimary.name(), scheme.primary.darker(120).name()));
    });
    column->addSpacing(kSectionGap);
    column->addWidget(m_ship);
    connect(m_ship, &QPushButton::clicked, this, &TicketShippingModal::submit);
    column->addStretch(1);
}

void TicketShippingModal::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event again whenever it is hidden and shown; the flag keeps the centres
    // from being loaded a second time and the form from being disturbed.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    launch(m_cubit->loadRepairCenters());
}

// Copies the state into the widgets, then acts on what changed. The lists are filled before their
// index is looked up, since refilling drops the choice. Everything that must happen once, the
// messages and the closing, is tied to a difference from the previous state.
void TicketShippingModal::render(const TicketShippingState &previous)
{
    const TicketShippingState &state = m_shown;
    const bool loading = state.status == TicketShippingStatus::loading;
    // The spinner page is only for the first load, with no centres yet. Loading with centres
    // present, as during a shipment, leaves the form in view with what was typed.
    m_pages->setCurrentIndex(loading && state.availableProviders.empty() ? 0 : 1);
    // Refilled only when the centres differ, so an ordinary edit does not rebuild the list. The
    // count covers the first render, where both states are equal.
    if (previous.availableProviders != state.availableProviders || m_providers->count() == 0)
        fillChoices(m_providers, state.availableProviders);
    // findData gives -1 for an id that is not in the list, which shows the drop-down as not
    // chosen. This also restores the choice after a refill.
    const int providerIndex = m_providers->findData(state.document.providerId);
    if (m_providers->currentIndex() != providerIndex)
        m_providers->setCurrentIndex(providerIndex);
    m_locationBlock->setVisible(!state.document.providerId.isEmpty());
    // A new centre brings other locations. Comparing the count as well catches a box that was
    // never filled from a state that has not changed since.
    if (previous.availableLocations != state.availableLocations ||
        m_locations->count() != state.availableLocations.size())
        fillChoices(m_locations, state.availableLocations);
    const int locationIndex = m_locations->findData(state.document.destinationLocationId);
    if (m_locations->currentIndex() != locationIndex)
        m_locations->setCurrentIndex(locationIndex);
    {
        // Without the blocker, setting the box would call toggleAutoNumber again from inside the
        // rendering of the change it caused.
        const QSignalBlocker quiet(m_autoNumber);
        m_autoNumber->setChecked(state.isAutoNumber);
    }
    m_autoNumberText->setVisible(state.isAutoNumber);
    m_number->setVisible(!state.isAutoNumber);
    // A number drawn before a failure appears in the manual field, so the retry shows what it will use.
    if (!state.isAutoNumber && previous.isAutoNumber && m_number->text() != state.document.docNumber)
        m_number->setText(state.document.docNumber);
    // The button follows each loading state, whichever action started it, so no shipment can be
    // started by clicking while another request is running.
    setButtonIconBusy(m_ship, loading);

    // Shown when the status turns to failure or the message changes while it stays there. An edit
    // made after a failure renders the same message again and must not repeat it.
    if (state.status == TicketShippingStatus::failure && state.errorMessage &&
        (previous.status != TicketShippingStatus::failure || previous.errorMessage != state.errorMessage))
        SnackBar::show(this, *state.errorMessage, kSnackRed);
    if (state.status == TicketShippingStatus::success && previous.status != TicketShippingStatus::success) {
        // The warning goes to the parent because this dialog closes on the next step and would
        // take its own snack bar with it. Without a parent the warning is not shown.
        if (state.printWarning && parentWidget())
            SnackBar::show(parentWidget(), *state.printWarning, kSnackOrange);
        accept();
    }
}

void TicketShippingModal::addCentre()
{
    // The question may stay open for a while, and this dialog can be destroyed meantime; the
    // guarded pointer is tested before any member is used. No answer means the user backed out,
    // and nothing is created.
    const QPointer<TicketShippingModal> self(this);
    const std::optional<QuickRepairCenter> answer = m_askForCentre(this);
    if (!self || !answer)
        return;
    launch(m_cubit->createQuickProvider(*answer));
}

// All checks run before the early return, so one click marks each problem at once instead of one
// per attempt.
void TicketShippingModal::submit()
{
    const TicketShippingState &state = m_cubit->state();
    const bool providerChosen = !state.document.providerId.isEmpty();
    // A missing location counts only once a centre is chosen. With no centre the block is hidden,
    // so only the centre's error appears; with a centre and no location, only the location's.
    const bool locationChosen = !providerChosen || !state.document.destinationLocationId.isEmpty();
    m_providerError->setVisible(!providerChosen);
    m_locationError->setVisible(!locationChosen);
    const bool weightReadable = m_weight->validate();
    if (!providerChosen || !locationChosen || !weightReadable)
        return;
    // A real copy, taken before the launch: state refers to the cubit's own and could not show
    // whether the call changed anything.
    const TicketShippingState before = state;
    launch(m_cubit->confirmShipment());
    // The same refusal twice makes no new state; the user still reads why nothing happened.
    if (m_cubit->state() == before && before.status == TicketShippingStatus::failure && before.errorMessage)
        SnackBar::show(this, *before.errorMessage, kSnackRed);
}

// Returns once the dialog has closed, and tells whether it shipped. The cubit lives on this stack
// frame and is declared before the dialog, so the dialog, which holds its address, is destroyed
// first.
bool showTicketShippingModal(QWidget *parent, const std::vector<TicketModel> &tickets)
{
    TicketShippingCubit cubit(ticketShippingServices(), tickets);
    QStringList ids;
    // A ticket without id still adds an empty entry, so the number in the dialog's heading matches
    // the tickets passed in: three tickets, one of them without id, read as 3.
    for (const TicketModel &ticket : tickets)
        ids.append(ticket.id.value_or(QString()));
    OwnedDialog<TicketShippingModal> modal(&cubit, ids, parent);
    const bool shipped = modal.run();
    // Closed only after the dialog has finished running, as the form uses the cubit until then.
    cubit.close();
    return shipped;
}

} // namespace korvan
