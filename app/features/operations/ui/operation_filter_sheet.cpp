/*
 * Lets the user narrow the operations list by type, sub-type, staff member and creation period.
 * The sheet works on its own copy of the filters: chips and fields change m_type, m_member,
 * m_range or the sub-type text, and the matching render method then redraws what depends on it.
 * Nothing reaches the caller until the apply button passes result() to the apply callback, or the
 * reset button runs the reset callback. The build methods create the containers that the render
 * methods fill, so every section must be built before the first render call.
 */
#include "features/operations/ui/operation_filter_sheet.h"

#include "core/theme/korvan_theme_context.h"
#include "core/time/clock.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "features/master_data/providers/ui/provider_role_chip.h"
#include "features/master_data/staff/staff.h"
#include "features/operations/ui/operation_list_icons.h"
#include "features/operations/ui/operation_type_icon.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the chosen period's line and the two date fields of the custom range, so that a day
// reads the same in both, as in "03/09/2026".
const QString kDayFormat = u"dd/MM/yyyy"_s;
// The initial's disc fills the chip's height but for its padding, so that its letter reads.
constexpr int kAvatarSize = 24;

// The quick choices for one type. The first text labels the chip that empties the field; each
// option is at once a chip's label and the text that chip writes into the field, so changing an
// option changes the filter value too.
struct SubTypeChoices
{
    QString all;
    QStringList options;
};

// The offers a type is usually narrowed by; the field stays free for any other text.
std::optional<SubTypeChoices> subTypeChoices(OperationType type)
{
    switch (type) {
    case OperationType::entertainment:
        return SubTypeChoices{u"Tutti i contenuti"_s, {u"Calcio"_s, u"Cinema & TV"_s, u"Musica"_s, u"Altro"_s}};
    case OperationType::energy:
        return SubTypeChoices{u"Tutte le forniture"_s, {u"Luce"_s, u"Gas"_s, u"Luce e Gas"_s}};
    case OperationType::ricontatto:
        return SubTypeChoices{u"Tutti i ricontatti"_s,
                              {u"Luce"_s, u"Gas"_s, u"Luce e Gas"_s, u"Telefonia"_s, u"Altro"_s}};
    // The remaining types have no quick choices. For them renderSubTypes() hides the chip row but
    // leaves the text field usable.
    default:
        return std::nullopt;
    }
}

// The layout installs itself on the row and is owned by it, so no pointer is kept; addChip() and
// the render methods reach it again through layout().
QWidget *chipRow(QWidget *parent, const QString &name)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    new FlowLayout(row, 8);
    return row;
}

// The row must already have a layout, as chipRow() gives it. The layout only places the chip,
// while the row is its parent and owns it.
ProviderRoleChip *addChip(QWidget &row, const QString &label, const QColor &colour, bool selected, const QString &name,
                          ProviderRoleChip::OnLook onLook = ProviderRoleChip::OnLook::tinted)
{
    // A button reads "&" as the mark of a shortcut key; the chip shows it as written.
    auto *chip = new ProviderRoleChip(plainButtonText(label), colour, &row, onLook);
    chip->setObjectName(name);
    chip->setChecked(selected);
    row.layout()->addWidget(chip);
    return chip;
}

// Margins are zero because section() already puts its own around the content.
QVBoxLayout *flatColumn(QWidget &content)
{
    auto *column = new QVBoxLayout(&content);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

// Adding the content to the box's column makes the box its parent, so the builders may create it
// under the sheet first. Hiding the returned box therefore hides heading and content together.
QWidget *section(QWidget *parent, const QPixmap &icon, const QString &title, QWidget *content)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 8);
    auto *heading = new QHBoxLayout;
    auto *mark = new PlainLabel(box);
    mark->setPixmap(icon);
    auto *text = new PlainLabel(title, box);
    text->setStyleSheet(u"font-weight: bold;"_s);
    heading->addWidget(mark);
    heading->addWidget(text, 1);
    column->addLayout(heading);
    column->addWidget(content);
    return box;
}

} // namespace

// The function reads the cubit's state at each call, so a list loaded later is seen without making
// a new Staff. It holds the shared pointer and keeps the cubit alive as long as the sheet keeps
// the function.
OperationFilterSheet::Staff OperationFilterSheet::Staff::of(const std::shared_ptr<StaffCubit> &staff)
{
    return Staff{.members =
                     [staff] {
                         const StaffState &state = staff->state();
                         // The store's own staff come first; the full list stands in when the
                         // store has none.
                         return state.storeStaff.empty() ? state.allStaff : state.storeStaff;
                     },
                 .changes = staff.get()};
}

OperationFilterSheet::OperationFilterSheet(OperationFilterParams filters, Staff staff, std::shared_ptr<Clock> clock,
                                           Apply apply, Reset reset, QWidget *parent)
    : QDialog(parent),
      m_start(std::move(filters)),
      m_staff(std::move(staff)),
      m_clock(std::move(clock)),
      m_apply(std::move(apply)),
      m_reset(std::move(reset)),
      m_type(m_start.detailType),
      m_range(m_start.dateRange)
{
    setObjectName(u"operationFilterSheet"_s);
    // The filters store an id, while the chips and result() work on a whole member, so the id is
    // turned back into one before anything is drawn.
    if (m_start.staffId) {
        for (const StaffMemberModel &member : m_staff.members())
            if (member.id == m_start.staffId) {
                m_member = member;
                break;
            }
    }
    QVBoxLayout *column =
        buildDialogFrame(*this, u"Filtri Avanzati"_s, DialogClose::none,
                         DialogTitleIcon{.icon = KorvanIcon::tune, .colour = KorvanThemeContext::of(this).primary()});
    auto *resetAll = new QPushButton(u"Azzera tutto"_s, this);
    resetAll->setObjectName(u"filterResetButton"_s);
    resetAll->setFlat(true);
    resetAll->setStyleSheet(u"color: #E53935; font-weight: bold;"_s);
    resetAll->setIcon(operationListIcon(OperationListIcon::filterOff, QColor(0xE53935)));
    // The reset callback is optional and runs before the sheet closes. result() is not involved,
    // so choices made in the sheet are dropped.
    connect(resetAll, &QPushButton::clicked, this, [this] {
        if (m_reset)
            m_reset();
        accept();
    });
    auto *headerRow = new QHBoxLayout;
    headerRow->addStretch(1);
    headerRow->addWidget(resetAll);
    column->addLayout(headerRow);

    auto *scroll = new QScrollArea(this);
    // The content follows the width of the scroll area, so the chip rows wrap to it and the sheet
    // scrolls up and down.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *sections = new QVBoxLayout(content);
    sections->addWidget(buildTypeSection());
    sections->addWidget(buildSubTypeSection());
    sections->addWidget(buildStaffSection());
    sections->addWidget(buildPeriodSection());
    // Takes up spare height, so that the sections stay together at the top when few chips are
    // shown.
    sections->addStretch(1);
    scroll->setWidget(content);
    // Only the sections scroll: the stretch gives this area the free height, and the reset and
    // apply buttons stay in view.
    column->addWidget(scroll, 1);

    const DialogButtons buttons = addDialogButtons(*this, *column, u"Applica Filtri"_s);
    buttons.cancel->setObjectName(u"filterCancelButton"_s);
    buttons.action->setObjectName(u"filterApplyButton"_s);
    // Twice the cancel button's natural width makes applying the dominant choice, whatever the
    // font or style.
    buttons.action->setMinimumWidth(buttons.cancel->sizeHint().width() * 2);
    setButtonTextIcon(*buttons.action, KorvanIcon::check);
    // The choice is gathered and handed over before accept(), while the fields still hold what the
    // user entered.
    connect(buttons.action, &QPushButton::clicked, this, [this] {
        const OperationFilterParams chosen = result();
        if (m_apply)
            m_apply(chosen);
        accept();
    });
    // Staff may arrive or change while the sheet is open. The chosen member is held as a copy, so
    // the redraw doesn't lose the choice.
    if (m_staff.changes)
        connect(m_staff.changes.data(), &StateHolder::changed, this, [this] { renderStaff(); });
    // "Sempre" draws its glyph in a colour of the theme, which may change while the sheet is open.
    followKorvanTheme(*this, [this] { renderPeriod(); });
    renderTypes();
    renderSubTypes();
    renderStaff();
    renderPeriod();
}

// Gives nothing back: the outcome leaves through the two callbacks, which run while the sheet is
// still in use.
void OperationFilterSheet::show(QWidget *context, const OperationFilterParams &filters, Staff staff,
                                std::shared_ptr<Clock> clock, Apply apply, Reset reset)
{
    OwnedDialog<OperationFilterSheet> sheet(filters, std::move(staff), std::move(clock), std::move(apply),
                                            std::move(reset), context);
    sheet.run();
}

void OperationFilterSheet::showEvent(QShowEvent *event)
{
    // Most of the window's height, as a sheet drawn up from the bottom would take, and wide enough for
    // the types to need few rows.
    const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    // The fallback rectangle covers a dialog without a screen, so the sizes below always have
    // something to work from.
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 800);
    const int available = window ? window->height() : screenArea.height();
    // Width is at least 820 but never more than the screen: a 1920 wide screen leaves 820, an 800
    // wide one gives 800. Height is 85 percent of the window with a floor of 420: 1000 gives 850,
    // while 400 would give 340 and is raised to 420.
    resize(qMin(qMax(width(), 820), screenArea.width()), qMax(available * 85 / 100, 420));
    QDialog::showEvent(event);
}

// Lays the sheet's choices over the filters it was opened with, so that anything the sheet doesn't
// offer is carried by m_start. It reads the text field directly and changes nothing.
OperationFilterParams OperationFilterSheet::result() const
{
    // Outer spaces don't count: " Luce " filters by "Luce", and a field holding only spaces means
    // no sub-type.
    const QString subType = m_subType->text().trimmed();
    // An empty value alone can't tell "leave as it was" from "remove", so each filter travels with
    // a clear flag. Type, period and sub-type are cleared when their value is empty, and staff
    // when no member is chosen. The category differs: it is cleared as soon as the type is no
    // longer the one the sheet opened with.
    OperationFilterParams::Changes changes{
        .clearCategory = m_type != m_start.detailType,
        .clearDetailType = !m_type,
        .clearRange = !m_range,
        .clearStaff = !m_member,
        .clearSubType = subType.isEmpty(),
        .dateRange = m_range,
        .detailType = m_type,
        .staffDisplayName = m_member ? std::optional(m_member->name) : std::nullopt,
        .staffId = m_member ? m_member->id : std::nullopt,
        .subType = subType.isEmpty() ? std::nullopt : std::optional(subType),
    };
    return m_start.copyWith(changes);
}

// The row starts empty. renderTypes() fills it and refills it after each choice.
QWidget *OperationFilterSheet::buildTypeSection()
{
    m_typeChips = chipRow(this, u"filterTypeChips"_s);
    return section(this, korvanIconPixmap(KorvanIcon::dashboard, 20, KorvanThemeContext::of(this).primary()),
                   u"Tipo di Servizio / Dettaglio"_s, m_typeChips);
}

QWidget *OperationFilterSheet::buildSubTypeSection()
{
    auto *content = new QWidget(this);
    QVBoxLayout *column = flatColumn(*content);
    m_subTypeChips = chipRow(content, u"filterSubTypeChips"_s);
    column->addWidget(m_subTypeChips);
    auto *label = new PlainLabel(u"Filtro testuale sottotipo (opzionale)"_s, content);
    // The starting text goes in through the constructor, ahead of the connection below. Set
    // afterwards, it would call renderSubTypes() while m_subTypeSection is still unset.
    m_subType = new QLineEdit(m_start.subType.value_or(QString()), content);
    m_subType->setObjectName(u"filterSubTypeField"_s);
    m_subType->setPlaceholderText(u"Es. DAZN, NEROXTV, Luce..."_s);
    m_subType->setClearButtonEnabled(true);
    m_subType->addAction(korvanIcon(KorvanIcon::search, KorvanThemeContext::of(this).secondaryText()),
                         QLineEdit::LeadingPosition);
    label->setBuddy(m_subType);
    column->addWidget(label);
    column->addWidget(m_subType);
    // Typing redraws the chips, so a chip lights up when the text comes to match it. The chips
    // only write into the field and rely on this connection for their redraw.
    connect(m_subType, &QLineEdit::textChanged, this, [this] { renderSubTypes(); });
    m_subTypeSection =
        section(this, korvanIconPixmap(KorvanIcon::chevronRight, 20, KorvanThemeContext::of(this).primary()),
                u"Sottotipo / Offerta specifica"_s, content);
    m_subTypeSection->setObjectName(u"filterSubTypeSection"_s);
    return m_subTypeSection;
}

// As with the types, only the empty row is made here; renderStaff() supplies the chips, also when
// the staff list changes.
QWidget *OperationFilterSheet::buildStaffSection()
{
    m_staffChips = chipRow(this, u"filterStaffChips"_s);
    return section(this, korvanIconPixmap(KorvanIcon::person, 20, KorvanThemeContext::of(this).primary()),
                   u"Collaboratore / Addetto"_s, m_staffChips);
}

// The presets never vary, so unlike the other rows these chips are made once and kept.
// renderPeriod() then only updates the state of "Sempre" and the line showing the chosen period.
QWidget *OperationFilterSheet::buildPeriodSection()
{
    auto *content = new QWidget(this);
    QVBoxLayout *column = flatColumn(*content);
    QWidget *presets = chipRow(content, u"filterDatePresets"_s);
    const QColor primary = KorvanThemeContext::of(this).primary();
    // The key gives each chip a stable object name that doesn't depend on its Italian label.
    struct Preset
    {
        OperationDatePreset preset;
        QString label;
        QString key;
    };
    const Preset all[] = {{OperationDatePreset::always, u"Sempre"_s, u"all"_s},
                          {OperationDatePreset::today, u"Oggi"_s, u"today"_s},
                          {OperationDatePreset::lastSevenDays, u"Ultimi 7 gg"_s, u"last7"_s},
                          {OperationDatePreset::thisMonth, u"Questo mese"_s, u"thisMonth"_s},
                          {OperationDatePreset::lastMonth, u"Mese scorso"_s, u"lastMonth"_s}};
    for (const Preset &preset : all) {
        ProviderRoleChip *chip = addChip(*presets, preset.label, primary, false, u"filterDatePreset_"_s + preset.key);
        // Shortcuts act once; only "Sempre" shows a state, that of no period.
        chip->setCheckable(preset.preset == OperationDatePreset::always);
        // This chip alone is remembered, because renderPeriod() has to set its check mark and its
        // icon later.
        if (preset.preset == OperationDatePreset::always)
            m_always = chip;
        // The preset is captured by value, since the local table is gone by the time a chip is
        // clicked.
        connect(chip, &QPushButton::clicked, this, [this, preset = preset.preset] { setDatePreset(preset); });
    }
    ProviderRoleChip *custom = addChip(*presets, u"Personalizzato..."_s, primary, false, u"filterDateCustom"_s);
    custom->setCheckable(false);
    custom->setIcon(operationListIcon(OperationListIcon::dateRange, primary, 18));
    connect(custom, &QPushButton::clicked, this, [this] { pickCustomRange(); });
    column->addWidget(presets);

    // Shown only while a period is set, as the shortcuts themselves don't stay marked.
    m_rangeLine = new QFrame(content);
    m_rangeLine->setObjectName(u"filterDateRangeLine"_s);
    m_rangeLine->setStyleSheet(
        u"#filterDateRangeLine { border: 1px solid %1; border-radius: 8px; }"_s.arg(primary.name()));
    auto *line = new QHBoxLayout(m_rangeLine);
    auto *check = new PlainLabel(m_rangeLine);
    check->setPixmap(korvanIconPixmap(KorvanIcon::check, 18, primary));
    m_rangeText = new PlainLabel(m_rangeLine);
    m_rangeText->setObjectName(u"filterDateRangeText"_s);
    auto *remove = new QPushButton(m_rangeLine);
    remove->setObjectName(u"filterDateRangeRemove"_s);
    remove->setFlat(true);
    remove->setIcon(korvanIcon(KorvanIcon::close, KorvanThemeContext::of(this).secondaryText()));
    remove->setToolTip(u"Rimuovi filtro data"_s);
    remove->setAccessibleName(u"Rimuovi filtro data"_s);
    // Removing the period takes the same path as "Sempre", so both leave the sheet in the same
    // state.
    connect(remove, &QPushButton::clicked, this, [this] { setDatePreset(OperationDatePreset::always); });
    line->addWidget(check);
    line->addWidget(m_rangeText, 1);
    line->addWidget(remove);
    column->addWidget(m_rangeLine);
    return section(this, operationListPixmap(OperationListIcon::dateRange, 20, primary), u"Periodo / Data Creazione"_s,
                   content);
}

void OperationFilterSheet::selectType(std::optional<OperationType> type)
{
    // Leaving the types empties the sub-type; moving between types keeps what was typed.
    if (!type)
        m_subType->clear();
    m_type = type;
    renderTypes();
    // Needed even after the field was cleared: an already empty field sends no signal, and one
    // that does send it is redrawn while m_type still holds the old type.
    renderSubTypes();
}

// The clock is asked at each click, so "Oggi" is right even in a sheet left open past midnight.
void OperationFilterSheet::setDatePreset(OperationDatePreset preset)
{
    m_range = operationDatePresetRange(preset, m_clock->today());
    renderPeriod();
}

void OperationFilterSheet::pickCustomRange()
{
    const QDate today = m_clock->today();
    // With no period yet, the picker starts from the first of the month up to today: on 17 March
    // it offers 1 to 17 March. Otherwise it starts from the days already chosen.
    const QDate first = m_range ? m_range->start.date() : QDate(today.year(), today.month(), 1);
    const QDate last = m_range ? m_range->end.date() : today;
    // An empty answer means the picker was dismissed, and the earlier period stays as it was.
    if (const auto picked = m_pickRange(this, first, last, today)) {
        m_range = wholeDaysRange(picked->first, picked->second);
        renderPeriod();
    }
}

void OperationFilterSheet::renderTypes()
{
    // This often runs inside the click of a chip in this very row, so the old chips must not be
    // destroyed on the spot.
    emptyLayoutLater(*m_typeChips->layout());
    const QColor primary = KorvanThemeContext::of(this).primary();
    ProviderRoleChip *all = addChip(*m_typeChips, u"Tutti"_s, primary, !m_type, u"filterTypeChip_all"_s);
    connect(all, &QPushButton::clicked, this, [this] { selectType(std::nullopt); });
    for (const OperationType type : allOperationTypes()) {
        // Comparing with an empty optional is false, so with no type chosen none of these chips is
        // marked and "Tutti" is.
        const bool selected = m_type == type;
        // The chosen type is filled with its colour, its glyph and words white; the others show the glyph in it.
        ProviderRoleChip *chip =
            addChip(*m_typeChips, operationTypeShortLabel(type), operationTypeColour(type), selected,
                    u"filterTypeChip_"_s + operationTypeValue(type), ProviderRoleChip::OnLook::filled);
        chip->setIcon(operationTypeIcon(type, selected ? QColor(Qt::white) : operationTypeColour(type), 18));
        // Clicking the chosen type again releases it, just as "Tutti" does. The captured flag
        // can't go stale, because selectType() rebuilds the row after each change.
        connect(chip, &QPushButton::clicked, this,
                [this, type, selected] { selectType(selected ? std::nullopt : std::optional(type)); });
    }
}

// Runs on a change of type and on each change of the text, so it must not write to the field
// itself: that would call it again.
void OperationFilterSheet::renderSubTypes()
{
    m_subTypeSection->setVisible(m_type.has_value());
    // Emptied before the early return, so that the offers of the previous type never remain in the
    // row.
    emptyLayoutLater(*m_subTypeChips->layout());
    const std::optional<SubTypeChoices> choices = m_type ? subTypeChoices(*m_type) : std::nullopt;
    m_subTypeChips->setVisible(choices.has_value());
    if (!choices)
        return;
    // Reading the type is sound here, since choices exist only when a type is set.
    const QColor colour = operationTypeColour(*m_type);
    const QString text = m_subType->text();
    ProviderRoleChip *all = addChip(*m_subTypeChips, choices->all, colour, text.isEmpty(), u"filterSubTypeAll"_s);
    connect(all, &QPushButton::clicked, this, [this] { m_subType->clear(); });
    for (const QString &option : choices->options) {
        // Case and outer spaces are ignored: " luce " marks "Luce", while "Luce e" marks nothing
        // until the text is complete.
        const bool selected = text.trimmed().toLower() == option.toLower();
        ProviderRoleChip *chip = addChip(*m_subTypeChips, option, colour, selected, u"filterSubTypeOption"_s);
        // The glyph is found by the option's text, so renaming "Calcio" or "Cinema & TV" in
        // subTypeChoices() needs the same change here.
        if (m_type == OperationType::entertainment && option == u"Calcio"_s)
            chip->setIcon(korvanIcon(KorvanIcon::football, colour, 18));
        if (m_type == OperationType::entertainment && option == u"Cinema & TV"_s)
            chip->setIcon(korvanIcon(KorvanIcon::movie, colour, 18));
        connect(chip, &QPushButton::clicked, this,
                [this, option, selected] { m_subType->setText(selected ? QString() : option); });
    }
}

void OperationFilterSheet::renderStaff()
{
    emptyLayoutLater(*m_staffChips->layout());
    const QColor primary = KorvanThemeContext::of(this).primary();
    const QColor onPrimary = KorvanThemeContext::of(this).theme().scheme.onPrimary;
    ProviderRoleChip *all =
        addChip(*m_staffChips, u"Tutti gli addetti"_s, primary, !m_member, u"filterStaffChip_all"_s);
    connect(all, &QPushButton::clicked, this, [this] {
        m_member.reset();
        renderStaff();
    });
    // Without a function to list members the row holds only the chip for everyone. Inactive
    // members are left out and can't be picked.
    for (const StaffMemberModel &member : m_staff.members ? m_staff.members() : std::vector<StaffMemberModel>{}) {
        if (!member.isActive)
            continue;
        // Members are matched by id, not by name, so two people of the same name aren't both
        // marked.
        const bool selected = m_member && m_member->id == member.id;
        ProviderRoleChip *chip = addChip(*m_staffChips, member.name, primary, selected,
                                         u"filterStaffChip_"_s + member.id.value_or(QString()));
        chip->setIcon(QIcon(staffAvatarPixmap(member.name, kAvatarSize, primary, onPrimary)));
        chip->setIconSize(QSize(kAvatarSize, kAvatarSize));
        // The member is captured by value because the list may be a temporary that ends with the
        // loop. A second click on the chosen member releases the choice.
        connect(chip, &QPushButton::clicked, this, [this, member, selected] {
            m_member = selected ? std::nullopt : std::optional(member);
            renderStaff();
        });
    }
}

void OperationFilterSheet::renderPeriod()
{
    // A click toggles a checkable chip before its handler runs. Setting the mark from m_range
    // restores it, so clicking "Sempre" twice leaves it checked.
    m_always->setChecked(!m_range);
    // On the chip's own fill while no period is set, the glyph takes the words' colour to stay clear of it.
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    m_always->setIcon(korvanIcon(KorvanIcon::allInclusive, m_range ? theme.primary() : theme.primaryText(), 18));
    // Without a period the line is hidden and its old text left alone; the next period overwrites
    // it before it can be read, as in "Dal 01/03/2026 al 17/03/2026".
    m_rangeLine->setVisible(m_range.has_value());
    if (m_range)
        m_rangeText->setText(u"Dal "_s + m_range->start.toString(kDayFormat) + u" al "_s +
                             m_range->end.toString(kDayFormat));
}

// Asks for two days and waits for the answer. The result holds the earlier day first, or is empty
// when the dialog wasn't confirmed.
std::optional<std::pair<QDate, QDate>> OperationFilterSheet::pickDays(QWidget *parent, QDate first, QDate last,
                                                                      QDate today)
{
    OwnedDialog<> dialog(parent);
    dialog->setObjectName(u"operationRangePicker"_s);
    QVBoxLayout *column = buildDialogFrame(*dialog, u"Personalizzato..."_s);
    auto *form = new QFormLayout;
    const QDate earliest(2020, 1, 1);
    // The upper limit moves with today: any day in 2026 allows dates up to 01/01/2031.
    const QDate latest(today.year() + 5, 1, 1);
    auto *from = new QDateEdit(first, dialog.get());
    auto *to = new QDateEdit(last, dialog.get());
    for (QDateEdit *edit : {from, to}) {
        setDayCalendarPopup(*edit);
        edit->setDisplayFormat(kDayFormat);
        // The fields pull a starting day outside these limits to the nearest one, so a period from
        // before 2020 opens on 01/01/2020.
        edit->setDateRange(earliest, latest);
    }
    form->addRow(u"Dal"_s, from);
    form->addRow(u"Al"_s, to);
    column->addLayout(form);
    const DialogButtons buttons = addDialogButtons(*dialog, *column, u"Conferma"_s);
    QObject::connect(buttons.action, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    // The fields belong to the dialog, which lives until this function returns, so their dates can
    // still be read after it closes.
    if (!dialog.run())
        return std::nullopt;
    // Days picked the wrong way round still mean the period between them.
    const QDate start = from->date();
    const QDate end = to->date();
    // From 20 March to 5 March comes back as 5 to 20 March. The same day twice is a valid period
    // of one day.
    return start <= end ? std::pair(start, end) : std::pair(end, start);
}

} // namespace korvan
