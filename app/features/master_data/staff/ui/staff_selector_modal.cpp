/*
 * Builds the dialog that asks who is working and keeps it in step with the staff holder. The
 * constructor stacks a spinner, an "empty" message and a scrolling grid in one column, then
 * render() picks which of the three is visible. Each change of the holder runs render() again,
 * which throws the cards away and makes new ones. A click on a card stores its member before
 * accepting the dialog, so the caller reads chosen() afterwards and finds it unset when the dialog
 * was cancelled.
 */
#include "features/master_data/staff/ui/staff_selector_modal.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/master_data/staff/ui/staff_selector_card.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kCardGap = 16;
// Room for four cards side by side, and for two lines of them before the grid scrolls.
constexpr int kOpeningWidth = 4 * StaffSelectorCard::kWidth + 3 * kCardGap + 2 * 24;
// 2 * 120 + 16 = 256 pixels, counting 120 for the height of a card.
constexpr int kLeastGridHeight = 2 * 120 + kCardGap;

} // namespace

StaffSelectorModal::StaffSelectorModal(std::shared_ptr<StaffCubit> staff, QWidget *parent)
    : QDialog(parent), m_staff(std::move(staff))
{
    setObjectName(u"staffSelector"_s);
    QVBoxLayout *column = buildDialogFrame(*this, u"Chi sei?"_s);
    closeOnClickOutside(*this);
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    auto *line = new PlainLabel(u"Seleziona il tuo profilo per continuare"_s, this);
    line->setObjectName(u"staffSelectorSubtitle"_s);
    line->setWordWrap(true);
    applyTextStyle(*line, tintedTextStyle(theme.theme().text.bodyMedium, theme.roles().mutedText));
    column->addWidget(line);

    m_spinner = centredProgressSpinner(32, this);
    m_spinner->setObjectName(u"staffSelectorSpinner"_s);
    column->addWidget(m_spinner, 1);
    m_empty = new PlainLabel(u"Nessun collaboratore attivo trovato."_s, this);
    m_empty->setObjectName(u"staffSelectorEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    column->addWidget(m_empty, 1);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"staffSelectorScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The grid follows the width of the viewport, which is what makes the cards wrap; a horizontal
    // scroll bar would have nothing to show.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMinimumHeight(kLeastGridHeight);
    m_grid = new QWidget(m_scroll);
    m_grid->setObjectName(u"staffSelectorGrid"_s);
    m_flow = new FlowLayout(m_grid, kCardGap, FlowLayout::Lines::centred);
    m_flow->setContentsMargins(2, 2, 2, 2);
    // The scroll area takes ownership of the grid here.
    m_scroll->setWidget(m_grid);
    column->addWidget(m_scroll, 1);

    auto *cancel = new QPushButton(u"Annulla"_s, this);
    cancel->setObjectName(u"staffSelectorCancel"_s);
    cancel->setFlat(true);
    // A QPushButton inside a QDialog is auto-default unless told otherwise, and Enter could then
    // press "Annulla".
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(cancel, 0, Qt::AlignRight);

    // 100 + 48 + 8 = 156 pixels: the dialog can shrink until one column of cards is left.
    setMinimumWidth(StaffSelectorCard::kWidth + 2 * 24 + 8);
    resize(kOpeningWidth, sizeHint().height());
    // With the dialog as context the connection ends when it is destroyed. The signal tells of
    // later changes alone, so the state already held needs the direct render() below.
    connect(m_staff.get(), &StateHolder::changed, this, [this] { render(); });
    render();
}

// Shows exactly one of the three views: the spinner while loading, the message when there is
// nobody to offer, the grid otherwise. While loading the list is taken as empty even if the holder
// still has members, so no card can be clicked then.
void StaffSelectorModal::render()
{
    const StaffState &state = m_staff->state();
    const bool loading = state.status == StaffStatus::loading;
    const std::vector<StaffMemberModel> members =
        loading ? std::vector<StaffMemberModel>{} : staffSelectorMembers(state);
    m_spinner->setVisible(loading);
    m_empty->setVisible(!loading && members.empty());
    m_scroll->setVisible(!members.empty());
    emptyLayoutLater(*m_flow);
    // Cleared together with the layout, so that cards() does not hand out pointers from the
    // previous round.
    m_cards.clear();
    for (const StaffMemberModel &member : members) {
        auto *card = new StaffSelectorCard(member, m_grid);
        // The member is captured by copy because the list it comes from ends with this call. It is
        // stored before accept(), whose signals may lead a listener straight to chosen().
        connect(card, &QAbstractButton::clicked, this, [this, member] {
            m_chosen = member;
            accept();
        });
        m_flow->addWidget(card);
        m_cards.push_back(card);
    }
}

} // namespace korvan
