/*
 * Lets the user fill in or change one service line of an operation in a dialog. The widgets write
 * to a form cubit that the sheet owns, the cubit's change signal calls render(), and render()
 * copies the state back onto the widgets. The shared list of lines is touched in confirm(), so
 * closing the sheet any other way leaves that list as it was. The blocks for all types are built
 * once in the constructor, and render() shows those that fit the current type. The expiry and
 * provider pickers are child dialogs that write to the same cubit and close.
 */
#include "features/operations/ui/operation_detail_sheet.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/calendar_arithmetic.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_text_line.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/master_data/products/model_section.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/models/provider_compatibility.h"
#include "features/operations/ui/operation_colours.h"
#include "features/operations/ui/operation_type_icon.h"
#include "features/operations/ui/quantity_stepper.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// These labels are also the values stored as a line's subType, so rewording one affects lines
// already saved with the old text: the energy box would list the old text as an extra choice, and
// no chip would be checked for it.
const QStringList kEnergySupplies{u"Luce"_s, u"Gas"_s, u"Luce e Gas"_s};
const QStringList kEntertainmentKinds{u"Calcio"_s, u"Cinema & TV"_s, u"Musica"_s, u"Altro"_s};
const QStringList kCallBackKinds{u"Luce"_s, u"Gas"_s, u"Luce e Gas"_s, u"Telefonia"_s, u"Altro"_s};

// The glyph before a sub-type chip's text: a kind means the same under every type that offers it.
std::optional<KorvanIcon> subTypeGlyph(const QString &kind)
{
    // Built once, on the first call. The keys must match the label lists above letter for letter;
    // a label without an entry, such as "Altro" or "Luce e Gas", gives no glyph and its chip shows
    // text alone.
    static const QHash<QString, KorvanIcon> glyphs{
        {u"Calcio"_s, KorvanIcon::football},  {u"Cinema & TV"_s, KorvanIcon::movie},
        {u"Musica"_s, KorvanIcon::musicNote}, {u"Luce"_s, KorvanIcon::bolt},
        {u"Gas"_s, KorvanIcon::flame},        {u"Telefonia"_s, KorvanIcon::phone}};
    const auto found = glyphs.constFind(kind);
    return found == glyphs.cend() ? std::nullopt : std::optional(*found);
}

// The bold font is more than looks: visibleCaptions() finds captions by it.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// A chip shows its text as is: an ampersand is no shortcut mark here.
QPushButton *chip(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(plainButtonText(text), parent);
    // The sheet's style rules select on this property, so a button without it is not drawn as a
    // chip.
    button->setProperty("chip", true);
    // Keeps the label as given, because the button's own text is escaped for ampersands. render()
    // compares this copy with the line's subType, which matters for "Cinema & TV".
    button->setProperty("chipText", text);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // could then press a chip.
    button->setAutoDefault(false);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A line with no type yet is displayed as al. The stored type stays empty, so code that must tell
// the two apart has to look at line.type itself.
OperationType lineType(const OperationDetailModel &line)
{
    return line.type.value_or(OperationType::al);
}

// Decides whether render() shows the expiry block. It is about visibility alone: hiding the block
// does not by itself clear a date already set.
bool showsExpiry(OperationType type)
{
    return type == OperationType::energy || type == OperationType::fin || type == OperationType::entertainment ||
           type == OperationType::ricontatto || type == OperationType::altro;
}

QString rolesText(const ProviderModel &provider)
{
    QStringList labels;
    for (const ProviderRole role : provider.roles)
        labels.append(providerRoleLabel(role));
    return labels.join(u", "_s);
}

// A provider's row: the building, its name in bold and its roles under it, all one button.
QPushButton *providerChoiceRow(const ProviderModel &provider, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setProperty("providerId", provider.id.value_or(QString()));
    // The button has no text of its own, so assistive tools get the provider's name from here.
    row->setAccessibleName(provider.name);
    row->setAutoDefault(false);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    auto *icon = new PlainLabel(row);
    // On the button's fill, in the colour of its words.
    setThemedIconPixmap(*icon, KorvanIcon::business, 24, buttonTextColour);
    line->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new PlainLabel(provider.name, row);
    name->setObjectName(u"providerPickerName"_s);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    texts->addWidget(name);
    texts->addWidget(new PlainLabel(rolesText(provider), row));
    line->addLayout(texts, 1);
    // Mouse events pass through the labels to the button beneath, so the whole row reacts as one.
    // The loop reaches just the labels that exist by now, so it has to stay after the last one is
    // added.
    for (QLabel *label : row->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A button measures its own text, of which it has none: its lines set its size.
    row->setMinimumSize(line->minimumSize());
    return row;
}

} // namespace

// Day and month are not padded with zeros: 5 March 2025 gives "5/3/2025".
QString shortItalianDate(const QDate &date)
{
    return u"%1/%2/%3"_s.arg(date.day()).arg(date.month()).arg(date.year());
}

// An index means an existing line is being changed and confirm() will replace it; without one a
// new line is added. The list and the clock are used without a null check, while the provider
// holder, the default provider function and the products may be absent. The order inside matters:
// the cubit comes first because the builders read its state, the two text fields come before
// buildTypeBlocks(), which places them, and m_confirm comes after all the builders because
// changeEvent() takes it as the sign that the sheet is complete.
OperationDetailSheet::OperationDetailSheet(std::shared_ptr<OperationDetailsListCubit> lines,
                                           OperationLineServices services, std::optional<int> index,
                                           std::optional<OperationDetailModel> existing, QWidget *parent)
    : QDialog(parent), m_lines(std::move(lines)), m_services(std::move(services))
{
    setObjectName(u"operationDetailSheet"_s);
    // Chips, not buttons: only the chosen one is filled. The provider and expiry rows are outlined tiles. The
    // outlines take the theme's divider, which the desktop's mid tone is not on a dark sheet.
    const auto restyle = [this] {
        // The divider's colour is written into the rules as a fixed name, so the style sheet has
        // to be set again when the theme changes. The one argument fills both places marked %1.
        setStyleSheet(u"QPushButton[chip=\"true\"] { background: transparent; color: palette(text);"
                      u" border: 1px solid %1; border-radius: 14px; padding: 5px 12px; }"
                      u"QPushButton[chip=\"true\"]:checked { background: palette(highlight);"
                      u" color: palette(highlighted-text); border-color: palette(highlight); }"
                      u"QPushButton#lineProviderRow, QPushButton#lineExpiryTile { background: transparent;"
                      u" color: palette(text); border: 1px solid %1; border-radius: 8px; text-align: left; }"_s.arg(
                          KorvanThemeContext::of(this).theme().divider.name()));
    };
    followKorvanTheme(*this, restyle);
    restyle();
    const std::vector<ProviderModel> providers =
        m_services.providers ? m_services.providers->state().providers : std::vector<ProviderModel>();
    m_cubit = std::make_unique<OperationDetailsFormCubit>(
        providers, m_services.defaultProviderId ? m_services.defaultProviderId() : std::nullopt, index,
        std::move(existing));
    QVBoxLayout *frame = buildDialogFrame(
        *this, index ? u"Modifica Dettaglio Servizio"_s : u"Nuovo Dettaglio Servizio"_s, DialogClose::button);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setSpacing(10);
    scroll->setWidget(body);
    frame->addWidget(scroll, 1);

    const OperationDetailModel &line = m_cubit->state().detail;
    // The text is loaded here once. render() does not write to this field or to the sub-type
    // field, so the cursor stays put while the user types; chooseSubTypeChip() sets the sub-type
    // text itself.
    m_description = new QLineEdit(line.description.value_or(QString()), body);
    m_description->setObjectName(u"lineDescription"_s);
    m_subType = new QLineEdit(line.subType.value_or(QString()), body);
    m_subType->setObjectName(u"lineSubType"_s);
    buildTypeChips(column);
    buildTypeBlocks(column);
    buildQuantity(column);
    buildExpiry(column);
    column->addStretch();

    m_confirm = new QPushButton(index ? u"Salva Modifiche"_s : u"Aggiungi Dettaglio"_s, this);
    m_confirm->setObjectName(u"lineConfirm"_s);
    m_confirm->setMinimumHeight(48);
    m_confirm->setAutoDefault(false);
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    frame->addWidget(m_confirm);

    // Connected after the builders, since render() touches the widgets they make. The direct call
    // below gives the first display, before any change has been signalled.
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    resize(640, 720);
    render();
}

void OperationDetailSheet::buildTypeChips(QVBoxLayout *column)
{
    auto *parent = column->parentWidget();
    column->addWidget(caption(u"Tipo Servizio"_s, parent));
    auto *chips = new QWidget(parent);
    auto *flow = new FlowLayout(chips, 6);
    for (const OperationType type : allOperationTypes()) {
        auto *button = chip(operationTypeLabel(type), chips);
        button->setObjectName(u"lineType_"_s + operationTypeValue(type));
        connect(button, &QPushButton::clicked, this, [this, type] {
            // The second test is for a line with no type. It is displayed as al, so a click on the
            // al chip looks like no change, yet it must still store the type.
            if (lineType(m_cubit->state().detail) != type || !m_cubit->state().detail.type) {
                // Read again at the click, not kept from the constructor, so that providers which
                // arrived after the sheet opened count towards the defaults.
                const std::vector<ProviderModel> providers =
                    m_services.providers ? m_services.providers->state().providers : std::vector<ProviderModel>();
                m_cubit->setTypeWithSmartDefaults(
                    providers, m_services.defaultProviderId ? m_services.defaultProviderId() : std::nullopt, type);
            }
            // A checkable button flips itself when clicked. Clicking the chosen type changes
            // nothing in the state, so without this call its chip would stay unchecked.
            render();
        });
        flow->addWidget(button);
        m_typeChips[type] = button;
    }
    column->addWidget(chips);

    column->addWidget(caption(u"Seleziona Gestore"_s, parent));
    m_providerRow = new QPushButton(parent);
    m_providerRow->setObjectName(u"lineProviderRow"_s);
    auto *row = new QHBoxLayout(m_providerRow);
    m_providerName = new PlainLabel(m_providerRow);
    row->addWidget(m_providerName, 1);
    row->addWidget(new PlainLabel(u"▾"_s, m_providerRow));
    m_providerRow->setMinimumHeight(40);
    connect(m_providerRow, &QPushButton::clicked, this, [this] { (void)openProviderPicker(); });
    column->addWidget(m_providerRow);
}

// Returns a row of sub-type chips that the caller must add to its layout. The "subTypeChip"
// property set here is how render() and subTypeChips() recognise them among the sheet's other
// buttons.
QWidget *OperationDetailSheet::buildChipRow(const QStringList &labels, QVBoxLayout *column)
{
    auto *chips = new QWidget(column->parentWidget());
    auto *flow = new FlowLayout(chips, 6);
    for (const QString &label : labels) {
        auto *button = chip(label, chips);
        button->setProperty("subTypeChip", true);
        connect(button, &QPushButton::clicked, this, [this, label] { chooseSubTypeChip(label); });
        flow->addWidget(button);
    }
    return chips;
}

// Builds the blocks for all types at once, and render() picks among them: energy shows the supply
// box and the description, fin the product choice, entertainment its chips and the sub-type field,
// ricontatto its chips and the description, altro the sub-type field alone. The other types show
// none of these.
void OperationDetailSheet::buildTypeBlocks(QVBoxLayout *column)
{
    auto *parent = column->parentWidget();
    m_energyBlock = new QWidget(parent);
    auto *energy = new QVBoxLayout(m_energyBlock);
    energy->setContentsMargins(0, 0, 0, 0);
    energy->addWidget(caption(u"Dettaglio Fornitura"_s, m_energyBlock));
    m_energySupply = new QComboBox(m_energyBlock);
    m_energySupply->setObjectName(u"lineEnergySupply"_s);
    // activated is emitted for the user's own choice, not when code changes the box, so refilling
    // it in render() does not write back to the line.
    connect(m_energySupply, &QComboBox::activated, this,
            [this](int index) { m_cubit->set(&OperationDetailModel::subType, m_energySupply->itemText(index)); });
    energy->addWidget(m_energySupply);
    column->addWidget(m_energyBlock);

    m_finBlock = new QWidget(parent);
    // Kept as a member because rebuildModelSection() puts a new section into it when the model
    // changes.
    m_finColumn = new QVBoxLayout(m_finBlock);
    m_finColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_finBlock);

    m_entertainmentChips = new QWidget(parent);
    auto *entertainment = new QVBoxLayout(m_entertainmentChips);
    entertainment->setContentsMargins(0, 0, 0, 0);
    entertainment->addWidget(caption(u"Categoria Contenuto / Piattaforma"_s, m_entertainmentChips));
    entertainment->addWidget(buildChipRow(kEntertainmentKinds, entertainment));
    column->addWidget(m_entertainmentChips);

    m_callBackChips = new QWidget(parent);
    auto *callBack = new QVBoxLayout(m_callBackChips);
    callBack->setContentsMargins(0, 0, 0, 0);
    callBack->addWidget(caption(u"Tipo di Fornitura / Servizio da Ricontattare"_s, m_callBackChips));
    callBack->addWidget(buildChipRow(kCallBackKinds, callBack));
    column->addWidget(m_callBackChips);

    // One description and one sub-type field for every type: text typed under one type shows again
    // under another that uses the same field.
    m_descriptionBlock = new QWidget(parent);
    auto *description = new QVBoxLayout(m_descriptionBlock);
    description->setContentsMargins(0, 0, 0, 0);
    // Empty until render() gives it the wording for the current type.
    m_descriptionCaption = caption({}, m_descriptionBlock);
    description->addWidget(m_descriptionCaption);
    m_description->setParent(m_descriptionBlock);
    description->addWidget(m_description);
    // textEdited fires for typing but not for setText(), so text set by code does not come back as
    // an edit.
    connect(m_description, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_cubit->set(&OperationDetailModel::description, text); });
    column->addWidget(m_descriptionBlock);

    m_subTypeBlock = new QWidget(parent);
    auto *subType = new QVBoxLayout(m_subTypeBlock);
    subType->setContentsMargins(0, 0, 0, 0);
    m_subTypeCaption = caption({}, m_subTypeBlock);
    subType->addWidget(m_subTypeCaption);
    m_subType->setParent(m_subTypeBlock);
    subType->addWidget(m_subType);
    // Typing also drives the chips through render(): "calcio" typed for an entertainment line
    // checks the "Calcio" chip, as the comparison ignores case.
    connect(m_subType, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_cubit->set(&OperationDetailModel::subType, text); });
    column->addWidget(m_subTypeBlock);
    rebuildModelSection();
}

void OperationDetailSheet::buildQuantity(QVBoxLayout *column)
{
    m_quantityBlock = new QWidget(column->parentWidget());
    auto *block = new QVBoxLayout(m_quantityBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->addWidget(caption(u"Valore / Quantità"_s, m_quantityBlock));
    m_quantityHelp = new PlainLabel(m_quantityBlock);
    m_quantityHelp->setWordWrap(true);
    block->addWidget(m_quantityHelp);
    auto *row = new QHBoxLayout;
    m_stepper = new QuantityStepper(
        m_cubit->state().detail.quantity, operationTypeColour(lineType(m_cubit->state().detail)),
        [this](int value) { m_cubit->set(&OperationDetailModel::quantity, value); }, false, m_quantityBlock);
    row->addWidget(m_stepper);
    // The chips must be added in order from 1, because render() takes the chip at position i to
    // mean i + 1 units. A quantity of 3 checks the chip at position 2, and a quantity of 7 checks
    // none.
    for (int units = 1; units <= 5; ++units) {
        auto *button = chip(u"×"_s + QString::number(units), m_quantityBlock);
        connect(button, &QPushButton::clicked, this, [this, units] {
            m_cubit->set(&OperationDetailModel::quantity, units);
            // Puts the check back when the chip of the current quantity is clicked, as the click
            // alone would have cleared it.
            render();
        });
        row->addWidget(button);
        m_quantityChips.append(button);
    }
    row->addStretch();
    block->addLayout(row);
    column->addWidget(m_quantityBlock);
}

void OperationDetailSheet::buildExpiry(QVBoxLayout *column)
{
    m_expiryBlock = new QWidget(column->parentWidget());
    auto *block = new QVBoxLayout(m_expiryBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->addWidget(caption(u"Imposta durata rapida (mesi):"_s, m_expiryBlock));
    auto *row = new QHBoxLayout;
    for (const int months : kQuickMonths) {
        auto *button = chip(QString::number(months) + u" m"_s, m_expiryBlock);
        // These chips act and hold no state: a press sets a date counted from today, and no chip
        // stays lit for it.
        button->setCheckable(false);
        button->setObjectName(u"lineQuickMonths_"_s + QString::number(months));
        connect(button, &QPushButton::clicked, this, [this, months] { setQuickExpiry(months); });
        row->addWidget(button);
        m_monthChips.append(button);
    }
    row->addStretch();
    block->addLayout(row);
    m_expiryTile = new QPushButton(m_expiryBlock);
    m_expiryTile->setObjectName(u"lineExpiryTile"_s);
    m_expiryTile->setAutoDefault(false);
    auto *tile = new QVBoxLayout(m_expiryTile);
    tile->addWidget(iconTextLine(KorvanIcon::calendar, KorvanThemeContext::of(this).primary(),
                                 u"Data di Scadenza Effettiva"_s, m_expiryTile)
                        .row);
    m_expiryLabel = new PlainLabel(m_expiryTile);
    m_expiryLabel->setObjectName(u"lineExpiry"_s);
    tile->addWidget(m_expiryLabel);
    // The tile has no button text to take a size from, so this height makes room for the two lines
    // laid out inside it.
    m_expiryTile->setMinimumHeight(68);
    connect(m_expiryTile, &QPushButton::clicked, this, [this] { (void)openDatePicker(); });
    block->addWidget(m_expiryTile);
    column->addWidget(m_expiryBlock);
}

void OperationDetailSheet::rebuildModelSection()
{
    const OperationDetailModel &line = m_cubit->state().detail;
    // The line's own modelId wins, and the id inside its model is the fallback.
    const std::optional<QString> modelId = line.modelId ? line.modelId : (line.model ? line.model->id : std::nullopt);
    // render() comes here on every change while the type is fin, so an unchanged model must leave
    // the section alone; otherwise editing anything else would replace it.
    if (m_model && m_shownModelId == modelId)
        return;
    delete m_model;
    m_model = nullptr;
    m_shownModelId = modelId;
    // Without a product source no section is made, and the fin block stays empty.
    if (!m_services.products)
        return;
    m_model = new SharedModelSection(
        {.selectedModelId = modelId,
         .selectedModelName = line.model ? std::optional(line.model->nameWithBrand) : std::nullopt,
         .label = u"Seleziona Dispositivo/Prodotto"_s,
         .onModelSelected =
             [this](const QString &id, const QString &name) {
                 ModelModel chosen;
                 chosen.id = id;
                 chosen.name = name;
                 chosen.nameWithBrand = name;
                 // The model and its id are written in a single edit, so listeners do not see one
                 // without the other.
                 m_cubit->edit([&](OperationDetailModel &detail) {
                     detail.model = chosen;
                     detail.modelId = id;
                 });
             }},
        m_services.products, m_finBlock);
    m_finColumn->addWidget(m_model);
}

// Both chip rows exist at all times, so the hidden one is filtered out. isVisibleTo() asks whether
// a chip would show if the sheet did, which gives an answer even before the sheet is on screen.
QList<QPushButton *> OperationDetailSheet::subTypeChips() const
{
    QList<QPushButton *> chips;
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->property("subTypeChip").toBool() && button->isVisibleTo(this))
            chips.append(button);
    return chips;
}

// Captions are told by their bold font and not by a mark of their own, so making another label
// bold adds it to this list.
QStringList OperationDetailSheet::visibleCaptions() const
{
    QStringList captions;
    for (const QLabel *label : findChildren<QLabel *>())
        if (label->isVisibleTo(this) && label->font().bold() && !label->text().isEmpty())
            captions.append(label->text());
    return captions;
}

void OperationDetailSheet::chooseSubTypeChip(const QString &text)
{
    const QString current = m_cubit->state().detail.subType.value_or(QString());
    // A second click on the same kind clears it. With "calcio" stored, clicking "Calcio" leaves an
    // empty text, while clicking "Musica" stores "Musica".
    const QString next = current.compare(text, Qt::CaseInsensitive) == 0 ? QString() : text;
    // Set before the cubit, so the field already agrees when the change is signalled. This happens
    // even where the field is hidden, because all types share it.
    m_subType->setText(next);
    m_cubit->set(&OperationDetailModel::subType, next);
    render();
}

// Counts from today and not from the expiry already set, so pressing the same chip twice gives the
// same date. The time is midnight, as for a day picked in the calendar.
void OperationDetailSheet::setQuickExpiry(int months)
{
    const QDate today = m_services.clock->today();
    const QDate expiry = addMonthsCarrying(today, months);
    m_cubit->set(&OperationDetailModel::expirationDate, QDateTime(expiry, QTime(0, 0)));
}

// Opens without blocking and returns the dialog while it is still open; the choice arrives later
// through the OK handler. With no expiry set, the calendar starts 365 days ahead: from 10 March
// 2025 it opens on 10 March 2026. The last day offered is 3650 days from today.
QDialog *OperationDetailSheet::openDatePicker()
{
    const QDate today = m_services.clock->today();
    const std::optional<QDateTime> expiry = m_cubit->state().detail.expirationDate;
    auto *dialog = new QDialog(this);
    deleteOnClose(dialog);
    dialog->setObjectName(u"expiryPicker"_s);
    QVBoxLayout *column = buildDialogFrame(*dialog, u"Data di Scadenza Effettiva"_s);
    // An expiry already past opens on the earliest day that can be chosen.
    QCalendarWidget *calendar = newDayCalendar(dialog, today, today.addDays(3650),
                                               expiry ? std::max(expiry->date(), today) : today.addDays(365));
    calendar->setObjectName(u"expiryCalendar"_s);
    column->addWidget(calendar);
    const DialogButtons buttons = addDialogButtons(*dialog, *column, u"OK"_s);
    // A guarded pointer turns null if the sheet is destroyed, so the handler can test for it
    // before touching the cubit.
    const QPointer<OperationDetailSheet> self = this;
    connect(buttons.action, &QPushButton::clicked, dialog, [self, dialog, calendar] {
        if (self)
            self->m_cubit->set(&OperationDetailModel::expirationDate, QDateTime(calendar->selectedDate(), QTime(0, 0)));
        dialog->accept();
    });
    dialog->open();
    return dialog;
}

QDialog *OperationDetailSheet::openProviderPicker()
{
    auto *dialog = new QDialog(this);
    deleteOnClose(dialog);
    dialog->setObjectName(u"providerPicker"_s);
    QVBoxLayout *column = buildDialogFrame(*dialog, u"Seleziona Gestore"_s, DialogClose::button);
    // Remembers the place of the content in the frame, so that a later replacement goes in the
    // same spot and not at the end.
    const int contentAt = column->count();
    QPointer<QWidget> content = providerPickerContent(*dialog);
    column->insertWidget(contentAt, content);
    // The store's providers may still be on their way when the picker opens: it follows their holder.
    if (m_services.providers) {
        const QPointer<OperationDetailSheet> self = this;
        // The picker is the connection's context, so the updates stop when it is destroyed. The
        // lambda is mutable because it keeps its own pointer to the current content and moves it
        // to the new widget each time; the next change then deletes the right one.
        connect(m_services.providers.get(), &StateHolder::changed, dialog,
                [self, dialog, column, contentAt, content]() mutable {
                    if (!self)
                        return;
                    delete content.data();
                    content = self->providerPickerContent(*dialog);
                    column->insertWidget(contentAt, content);
                    // Made after the picker was shown, it shows only when told.
                    content->show();
                });
    }
    dialog->open();
    return dialog;
}

// Makes one of three things: a spinner while the providers load, a message when none fits, or a
// row for each that does. The result belongs to the dialog but is not in its layout yet, so the
// caller inserts it. The line's type is read at this moment, when the content is made.
QWidget *OperationDetailSheet::providerPickerContent(QDialog &dialog)
{
    const OperationType type = lineType(m_cubit->state().detail);
    if (m_services.providers && m_services.providers->state().status == ListStatus::loading) {
        QWidget *loading = centredProgressSpinner(28, &dialog);
        loading->setObjectName(u"providerPickerLoading"_s);
        return loading;
    }
    auto *content = new QWidget(&dialog);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    // Keeps the holder's order and drops providers that are inactive or do not support the type.
    // With no holder the list stays empty and the message below is shown.
    std::vector<ProviderModel> compatible;
    if (m_services.providers) {
        for (const ProviderModel &provider : m_services.providers->state().providers)
            if (provider.isActive && ProviderCompatibility::supportsOperationType(provider, type))
                compatible.push_back(provider);
    }
    if (compatible.empty()) {
        auto *none = new PlainLabel(kNoCompatibleProvider, content);
        none->setObjectName(u"providerPickerEmpty"_s);
        rows->addWidget(none);
    }
    const QPointer<OperationDetailSheet> self = this;
    const QPointer<QDialog> picker = &dialog;
    for (const ProviderModel &provider : compatible) {
        QPushButton *row = providerChoiceRow(provider, content);
        // The provider is captured by value, so the row does not depend on the holder's list
        // staying the same. The line is updated first and the picker closed after.
        connect(row, &QPushButton::clicked, content, [self, picker, provider] {
            if (self)
                self->m_cubit->setProvider(provider);
            if (picker)
                picker->accept();
        });
        rows->addWidget(row);
    }
    return content;
}

// Copies the state onto the widgets. It must not change the cubit, whose signal would call it
// again. Checking chips here is harmless because their handlers listen to clicked, which
// setChecked() does not emit.
void OperationDetailSheet::render()
{
    const OperationDetailModel &line = m_cubit->state().detail;
    const OperationType type = lineType(line);
    // Icons in their type's colour, and in the words' colour on the chosen chip's fill, where that hue would fade.
    const QColor chosenInk = palette().color(QPalette::HighlightedText);
    const auto inkOf = [&](OperationType hueOf, bool chosen) {
        return chosen ? chosenInk : readableHue(operationTypeColour(hueOf), this);
    };
    for (const auto &[chipType, button] : m_typeChips) {
        button->setChecked(chipType == type);
        button->setIcon(operationTypeIcon(chipType, inkOf(chipType, chipType == type)));
    }
    // A provider with an empty name is shown like no provider at all.
    const bool named = line.provider && !line.provider->name.isEmpty();
    m_providerName->setText(named ? line.provider->name : kNoProvider);
    m_providerName->setStyleSheet(named ? u"font-weight: bold;"_s
                                        : u"color: %1;"_s.arg(readableHue(QColor(Qt::gray), this).name()));

    const QString subType = line.subType.value_or(QString());
    m_energyBlock->setVisible(type == OperationType::energy);
    if (type == OperationType::energy) {
        QStringList choices = kEnergySupplies;
        const QString shown = subType.isEmpty() ? kEnergySupplies.first() : subType;
        // A sub-type typed elsewhere stays visible as it is rather than being shown as something else.
        if (!choices.contains(shown))
            choices.append(shown);
        // The first three choices are fixed, so comparing the count and the last entry is enough
        // to spot a difference. "Gas" needs no refill of the usual three; "Calcio" makes four
        // entries and refills; going on to "Musica" keeps four but changes the last, so it refills
        // again.
        if (m_energySupply->count() != choices.size() ||
            m_energySupply->itemText(choices.size() - 1) != choices.last()) {
            m_energySupply->clear();
            m_energySupply->addItems(choices);
        }
        m_energySupply->setCurrentText(shown);
    }
    m_finBlock->setVisible(type == OperationType::fin);
    if (type == OperationType::fin)
        rebuildModelSection();
    m_entertainmentChips->setVisible(type == OperationType::entertainment);
    m_callBackChips->setVisible(type == OperationType::ricontatto);
    // Goes over both chip rows, including the hidden one. An empty sub-type matches no label, so
    // no chip is checked.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (!button->property("subTypeChip").toBool())
            continue;
        const QString kind = button->property("chipText").toString();
        button->setChecked(kind.compare(subType, Qt::CaseInsensitive) == 0);
        if (const std::optional<KorvanIcon> glyph = subTypeGlyph(kind))
            button->setIcon(korvanIcon(*glyph, inkOf(type, button->isChecked())));
    }

    // The wording below is set for every type, and for those without this block it lands on hidden
    // widgets, where it does no harm.
    m_descriptionBlock->setVisible(type == OperationType::energy || type == OperationType::ricontatto);
    if (type == OperationType::energy) {
        m_descriptionCaption->setText(u"Offerta scelta"_s);
        m_description->setPlaceholderText({});
    } else {
        m_descriptionCaption->setText(u"Gestore Attuale / Note Offerta"_s);
        m_description->setPlaceholderText(u"Es. Enel Luce 0.15€/kWh, scadenza vincolo tra 10 mesi..."_s);
    }
    m_subTypeBlock->setVisible(type == OperationType::entertainment || type == OperationType::altro);
    if (type == OperationType::entertainment) {
        m_subTypeCaption->setText(u"Specifica Piattaforma / Offerta (opzionale)"_s);
        m_subType->setPlaceholderText(u"Es. DAZN, NEROXTV Calcio, Netflix, Spotify..."_s);
    } else {
        m_subTypeCaption->setText(u"Specifica il servizio (es. Monopattino)"_s);
        m_subType->setPlaceholderText({});
    }

    const bool counted = operationTypeCountsUnits(type);
    m_quantityBlock->setVisible(counted);
    m_quantityHelp->setText(type == OperationType::unica
                                ? u"Indica quante unità vale questo servizio Unica."_s
                                : u"Indica quanti canali/contenuti vale questo pacchetto (es. NEROXTV L = 3)."_s);
    // Keeps the stepper in line when the quantity was changed by one of the × chips.
    m_stepper->setValue(line.quantity);
    for (int i = 0; i < m_quantityChips.size(); ++i)
        m_quantityChips[i]->setChecked(line.quantity == i + 1);

    m_expiryBlock->setVisible(showsExpiry(type));
    m_expiryLabel->setText(line.expirationDate ? shortItalianDate(line.expirationDate->date()) : kNoExpiry);
}

// A palette change can arrive while the constructor is still running, before the widgets that
// render() uses exist, hence the test of m_confirm, which is made after them.
void OperationDetailSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The chips' hues deepen on a light theme and pale on a dark one (once the sheet is built).
    if (event->type() == QEvent::PaletteChange && m_confirm)
        render();
}

// Works on a copy of the line, so moving it into the list leaves the form's own state whole. The
// index decides between replacing and adding, and the sheet closes once the list has the line.
void OperationDetailSheet::confirm()
{
    const OperationDetailsFormState &sheet = m_cubit->state();
    OperationDetailModel line = sheet.detail;
    if (sheet.index)
        m_lines->updateOperationDetail(*sheet.index, std::move(line));
    else
        m_lines->addOperationDetail(std::move(line));
    accept();
}

} // namespace korvan
