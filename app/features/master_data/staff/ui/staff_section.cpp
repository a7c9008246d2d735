/*
 * Draws a form section in which one staff member is picked from a row of chips, offering the staff
 * of the loaded store. Each change of the staff holder, the session or the selection runs
 * `render()`, which rebuilds all chips and animates the two whose highlight changes. A click does
 * not move the highlight: it only calls the owner's callback, and the owner answers with
 * `setSelectedStaffId()`. Until an id is set, the session's own member is highlighted.
 */
#include "features/master_data/staff/ui/staff_section.h"

#include "core/blocs/session/session_cubit.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/chip_style.h"
#include "core/widgets/forms/form_section_title.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/ui/staff_avatar.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kAvatarSize = 22;
constexpr int kHighlightMs = 200;

// The chip's fill grows into the chosen look, or fades out of it.
void animateHighlight(QPushButton &chip, bool in)
{
    // The chip owns the animation, so a chip removed by a new render midway takes its animation
    // along.
    auto *animation = new QVariantAnimation(&chip);
    animation->setObjectName(u"chipHighlightAnimation"_s);
    animation->setDuration(kHighlightMs);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    QPushButton *button = &chip;
    QObject::connect(animation, &QVariantAnimation::valueChanged, button,
                     [button](const QVariant &amount) { setChipHighlight(*button, amount.toReal()); });
    // Sets the first frame by hand, so the chip is not painted in its final look before the
    // animation begins.
    setChipHighlight(chip, in ? 0.0 : 1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

StaffSection::StaffSection(QString label, std::optional<QString> selectedStaffId, OnStaffSelected onStaffSelected,
                           std::shared_ptr<StaffCubit> staff, std::shared_ptr<SessionCubit> session, QWidget *parent)
    : QWidget(parent),
      m_onStaffSelected(std::move(onStaffSelected)),
      m_staff(std::move(staff)),
      m_session(std::move(session)),
      m_selectedStaffId(std::move(selectedStaffId))
{
    setObjectName(u"staffSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(createFormSectionTitle(label, this));
    m_busy = new ProgressSpinner(20, KorvanThemeContext::of(this).primary(), this);
    column->addWidget(m_busy, 0, Qt::AlignLeft);
    m_empty = new PlainLabel(u"Nessun operatore caricato. Controlla il Cubit!"_s, this);
    m_empty->setObjectName(u"staffSectionEmpty"_s);
    m_empty->setStyleSheet(u"color: %1;"_s.arg(KorvanThemeContext::of(this).theme().scheme.error.name()));
    column->addWidget(m_empty);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"staffSectionScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(56);
    m_row = new QWidget(scroll);
    m_chipRow = new QHBoxLayout(m_row);
    m_chipRow->setContentsMargins(0, 4, 0, 8);
    m_chipRow->setSpacing(8);
    // The stretch stays the last item of the row and keeps the chips to the left; `render()`
    // relies on it when inserting.
    m_chipRow->addStretch();
    scroll->setWidget(m_row);
    column->addWidget(scroll);
    connect(m_staff.get(), &StateHolder::changed, this, [this] { render(); });
    connect(m_session.get(), &StateHolder::changed, this, [this] { render(); });
    render();
}

StaffSection::~StaffSection() = default;

void StaffSection::setSelectedStaffId(std::optional<QString> selectedStaffId)
{
    // None brings back the session's member as the highlighted one.
    m_selectedStaffId = std::move(selectedStaffId);
    render();
}

std::optional<QString> StaffSection::effectiveSelection() const
{
    // The fallback to the session's member is for display only: the callback is not called for it,
    // so the owner does not learn of it here.
    if (m_selectedStaffId)
        return m_selectedStaffId;
    const std::optional<StaffMemberModel> &me = m_session->state().currentStaffMember;
    return me ? me->id : std::nullopt;
}

void StaffSection::render()
{
    const StaffState &state = m_staff->state();
    const std::optional<QString> chosen = effectiveSelection();
    std::vector<StaffMemberModel> shown;
    // Never the whole company: an inactive member stays only while it is the one already assigned.
    std::copy_if(state.storeStaff.begin(), state.storeStaff.end(), std::back_inserter(shown),
                 [&](const StaffMemberModel &member) { return member.isActive || (chosen && member.id == chosen); });
    const bool loading = state.status == StaffStatus::loading;
    m_busy->setVisible(loading);
    m_empty->setVisible(!loading && shown.empty());
    // Deleted later and not at once, since a render can be caused by a click on one of these very
    // chips, whose signal is then still being handled.
    for (QPushButton *chip : m_chips)
        chip->deleteLater();
    m_chips.clear();
    // A choice that changed since the last rendering moves its highlight over: the chip chosen now fills,
    // the one chosen before empties.
    const bool moved = m_rendered && chosen != m_shownSelection;
    for (const StaffMemberModel &member : shown) {
        const bool isChosen = chosen && member.id == chosen;
        QPushButton *chip = chipFor(member, isChosen);
        if (moved && (isChosen || (m_shownSelection && member.id == m_shownSelection)))
            animateHighlight(*chip, isChosen);
        // Inserts just before the trailing stretch. Old chips awaiting deletion may still be
        // counted, but they sit in front, so the position and the order of the new ones hold.
        m_chipRow->insertWidget(m_chipRow->count() - 1, chip);
        m_chips.push_back(chip);
    }
    // Remembered only after the loop, which still needs the previous choice to find the chip that
    // empties.
    m_shownSelection = chosen;
    m_rendered = true;
}

QPushButton *StaffSection::chipFor(const StaffMemberModel &member, bool chosen)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    const std::optional<StaffMemberModel> &me = m_session->state().currentStaffMember;
    // Only the session's own copy, equal in every field, is "Tu": an edited copy shows the bare name.
    const QString text = me && *me == member ? u"Tu (%1)"_s.arg(member.name) : member.name;
    auto *chip = new QPushButton(plainButtonText(text), m_row);
    chip->setObjectName(u"staffChip"_s);
    chip->setProperty("staffId", member.id.value_or(QString()));
    chip->setProperty("chosen", chosen);
    chip->setIconSize(QSize(kAvatarSize, kAvatarSize));
    const QColor onPrimary = theme.theme().scheme.onPrimary;
    // The chosen chip swaps the two avatar colours, so the avatar stands out against the filled
    // chip.
    chip->setIcon(chosen ? staffAvatarPixmap(member.name, kAvatarSize, onPrimary, theme.primary())
                         : staffAvatarPixmap(member.name, kAvatarSize, theme.primary(), onPrimary));
    styleAsChip(*chip);
    if (chosen) {
        auto *shadow = new QGraphicsDropShadowEffect(chip);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 60));
        chip->setGraphicsEffect(shadow);
    }
    // The member is captured by value: it comes from a list local to `render()`, which is gone by
    // the time the chip is clicked.
    connect(chip, &QPushButton::clicked, this, [this, member] {
        if (m_onStaffSelected)
            m_onStaffSelected(member);
    });
    return chip;
}

} // namespace korvan
