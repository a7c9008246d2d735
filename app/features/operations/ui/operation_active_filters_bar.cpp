/*
 * Draws the filters in force as a scrolling row of chips that can each be removed. The constructor
 * sets up the scroll area around one row widget; render then empties that row and builds it anew
 * from the list state it is given. A click changes nothing here: it runs the matching handler, and
 * the chips stay as they are until render is called with another state. A handler may be empty, in
 * which case its button does nothing.
 */
#include "features/operations/ui/operation_active_filters_bar.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "features/operations/blocs/operation_list_state.h"
#include "features/operations/ui/operation_list_icons.h"
#include "features/operations/ui/operation_type_icon.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDayFormat = u"dd/MM/yyyy"_s;

// A category label wins over the type, and the sub-type is then left out. Otherwise a type
// labelled "Energy" with the sub-type "Luce" reads "Energy (Luce)", while an empty sub-type adds
// no brackets.
QString typeChipText(const OperationListState &state)
{
    if (state.categoryLabel)
        return u"Obiettivo: "_s + *state.categoryLabel;
    QString text = state.detailType ? operationTypeShortLabel(*state.detailType) : QString();
    if (state.subType && !state.subType->isEmpty())
        text += u" ("_s + *state.subType + u")"_s;
    return text;
}

} // namespace

OperationActiveFiltersBar::OperationActiveFiltersBar(Handlers handlers, QWidget *parent)
    : QScrollArea(parent), m_handlers(std::move(handlers))
{
    setObjectName(u"operationActiveFilters"_s);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Room for the chips and, on a narrow window, the scroll bar under them.
    setFixedHeight(60);
    // Both render and addChip parent their widgets to m_row and reach its layout through it, so
    // the two must exist before the first render.
    m_row = new QWidget(this);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    setWidget(m_row);
}

void OperationActiveFiltersBar::render(const OperationListState &state)
{
    // The row is emptied before anything is added, or each render would append a second set of
    // chips after the first.
    emptyLayoutLater(*m_row->layout());
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    auto *clearAll = new QPushButton(u"Azzera tutto"_s, m_row);
    clearAll->setObjectName(u"operationFilterChip_clearAll"_s);
    clearAll->setIcon(operationListIcon(OperationListIcon::filterOff, QColor(0xE53935), 16));
    clearAll->setStyleSheet(u"QPushButton { color: #E53935; background: transparent; border: 1px solid #E53935;"
                            " border-radius: 12px; padding: 2px 10px; }"_s);
    connect(clearAll, &QPushButton::clicked, this, [this] {
        if (m_handlers.clearAll)
            m_handlers.clearAll();
    });
    m_row->layout()->addWidget(clearAll);
    // When a type is set the chip takes that type's icon and colour, even if its text comes from
    // the category label; a category alone gets the dashboard icon. The single clearType handler
    // serves both.
    if (state.categoryLabel || state.detailType) {
        const QPixmap icon = state.detailType
                                 ? operationTypePixmap(*state.detailType, 16, operationTypeColour(*state.detailType))
                                 : korvanIconPixmap(KorvanIcon::dashboard, 16, theme.primary());
        addChip(u"operationFilterChip_type"_s, typeChipText(state), icon, m_handlers.clearType);
    }
    // The id or the name alone is enough: an id without a name reads "Addetto: Selezionato".
    if (state.staffId || state.staffDisplayName)
        addChip(u"operationFilterChip_staff"_s, u"Addetto: "_s + state.staffDisplayName.value_or(u"Selezionato"_s),
                korvanIconPixmap(KorvanIcon::person, 16, theme.primary()), m_handlers.clearStaff);
    if (state.dateRange)
        addChip(u"operationFilterChip_period"_s,
                state.dateRange->start.toString(kDayFormat) + u" - "_s + state.dateRange->end.toString(kDayFormat),
                operationListPixmap(OperationListIcon::dateRange, 16, theme.primary()), m_handlers.clearRange);
    // A term of blanks only gets no chip, but a term that is shown keeps its own blanks between
    // the quotes.
    if (state.searchTerm && !state.searchTerm->trimmed().isEmpty())
        addChip(u"operationFilterChip_search"_s, u"\""_s + *state.searchTerm + u"\""_s,
                korvanIconPixmap(KorvanIcon::search, 16, theme.primary()), m_handlers.clearSearch);
    // The stretch takes the spare width, so that the chips stay packed at the left. The cast holds
    // because the constructor gives m_row a QHBoxLayout.
    static_cast<QHBoxLayout *>(m_row->layout())->addStretch(1);
}

void OperationActiveFiltersBar::addChip(const QString &name, const QString &text, const QPixmap &icon,
                                        const std::function<void()> &remove)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    auto *chip = new QFrame(m_row);
    chip->setObjectName(name);
    // Selecting by the chip's object name keeps the border off the labels and the button inside
    // it, so `name` must also be usable as a style sheet id.
    chip->setStyleSheet(u"#%1 { border: 1px solid %2; border-radius: 12px; }"_s.arg(name, theme.primary().name()));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 4, 2);
    row->setSpacing(4);
    auto *mark = new PlainLabel(chip);
    mark->setPixmap(icon);
    auto *label = new PlainLabel(text, chip);
    label->setObjectName(u"operationFilterChipText"_s);
    auto *close = new QToolButton(chip);
    close->setObjectName(u"operationFilterChipDelete"_s);
    close->setAutoRaise(true);
    close->setIcon(korvanIcon(KorvanIcon::close, theme.secondaryText(), 14));
    close->setToolTip(u"Rimuovi"_s);
    // Captured by value, so the button owns a copy of the handler and does not depend on the
    // reference passed in.
    connect(close, &QToolButton::clicked, this, [remove] {
        if (remove)
            remove();
    });
    row->addWidget(mark);
    row->addWidget(label);
    row->addWidget(close);
    m_row->layout()->addWidget(chip);
}

} // namespace korvan
