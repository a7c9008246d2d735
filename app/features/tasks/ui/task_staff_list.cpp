/*
 * Draws the assignable staff from the form cubit's state and sends every tap back to that cubit.
 * The selection is not stored here: a chip or group toggle calls the cubit, whose changed signal
 * runs render(), and the column is emptied and rebuilt with checks and toggle texts read from the
 * new state. Lists sharing one cubit therefore show the same selection.
 */
#include "features/tasks/ui/task_staff_list.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/chip_style.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "features/tasks/blocs/task_form_cubit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The click handler keeps a reference to the cubit, so the header must not outlive it;
// TaskStaffList ensures this by holding the cubit while the header is its child.
QWidget *groupHeader(const StaffGroup &group, const QStringList &selected, TaskFormCubit &cubit, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 0);
    auto *name = new PlainLabel(group.name.toUpper(), header);
    name->setObjectName(u"staffGroupName"_s);
    name->setStyleSheet(u"font-weight: bold;"_s);
    row->addWidget(name, 1);
    // A member without an id counts as not selected. With members a and b and only a selected,
    // this is false: the button reads "Seleziona Tutti" and a click passes true, selecting the
    // group.
    const bool all = std::all_of(group.members.begin(), group.members.end(),
                                 [&](const StaffMemberModel &m) { return m.id && selected.contains(*m.id); });
    auto *toggle = new QPushButton(all ? u"Deseleziona"_s : u"Seleziona Tutti"_s, header);
    toggle->setObjectName(u"staffGroupToggle"_s);
    toggle->setFlat(true);
    // Run now and again on theme changes, after this function has returned, so it captures by
    // value.
    const auto paint = [toggle, all] {
        // The bright orange is hard to read on a light page: there the deeper orange of the same hue.
        const bool dark = KorvanThemeContext::of(toggle).theme().scheme.dark;
        const QColor ink = all ? QColor(Qt::gray) : QColor(dark ? 0xFFFF9800 : 0xFFE65100);
        toggle->setStyleSheet(all ? u"color: grey;"_s : u"color: %1; font-weight: bold;"_s.arg(ink.name()));
        toggle->setIcon(korvanIcon(all ? KorvanIcon::deselect : KorvanIcon::selectAll, ink));
    };
    paint();
    followKorvanTheme(*toggle, paint);
    // The name is copied because the group belongs to a state that the click itself may replace.
    // The value of all stays right for the header's lifetime, as a new state brings a new header.
    QObject::connect(toggle, &QPushButton::clicked, header,
                     [&cubit, name = group.name, all] { cubit.toggleStoreSelection(name, !all); });
    row->addWidget(toggle);
    return header;
}

} // namespace

TaskStaffList::TaskStaffList(std::shared_ptr<TaskFormCubit> cubit, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit))
{
    setObjectName(u"taskStaffList"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    render();
}

void TaskStaffList::render()
{
    // Made anew at each change: a few groups of a few people.
    emptyLayoutLater(*m_column);
    const TaskFormState &state = m_cubit->state();
    // The loop below then adds nothing, leaving this text and the stretch.
    if (state.groupedAvailableStaff.empty()) {
        auto *none = new PlainLabel(u"Nessun membro dello staff trovato."_s, this);
        none->setObjectName(u"noStaffFound"_s);
        none->setStyleSheet(u"font-style: italic;"_s);
        m_column->addWidget(none);
    }
    for (const StaffGroup &group : state.groupedAvailableStaff) {
        m_column->addWidget(groupHeader(group, state.selectedStaffIds, *m_cubit, this));
        auto *chips = new QWidget(this);
        auto *flow = new FlowLayout(chips);
        for (const StaffMemberModel &member : group.members) {
            auto *chip = new QPushButton(plainButtonText(member.name), chips);
            chip->setObjectName(u"staffChip"_s);
            chip->setCheckable(true);
            // A click flips a checkable button by itself; the rebuild that follows a state change
            // sets the check from the selected ids again, so the state has the last word.
            chip->setChecked(member.id && state.selectedStaffIds.contains(*member.id));
            chip->setProperty("staffId", member.id.value_or(QString()));
            styleAsChip(*chip);
            // The id is captured by value, since the member belongs to the state being replaced.
            connect(chip, &QPushButton::clicked, this,
                    [this, id = member.id.value_or(QString())] { m_cubit->toggleStaffSelection(id); });
            flow->addWidget(chip);
        }
        m_column->addWidget(chips);
    }
    // Takes the spare height, keeping the groups together at the top.
    m_column->addStretch(1);
}

} // namespace korvan
