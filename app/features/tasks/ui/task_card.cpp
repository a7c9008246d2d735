/*
 * Builds the card for one task in the constructor and afterwards changes only its colours. The
 * task is not kept: its texts go into labels, and whether it is overdue is decided once against
 * the given moment, so a card does not turn overdue by itself while it is shown. restyle colours
 * the icons and the due date at the end of construction and again when the theme changes. A left
 * click released inside the card runs the callback.
 */
#include "features/tasks/ui/task_card.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "features/tasks/models/task_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel *badge(bool global, QWidget *parent)
{
    auto *label = new PlainLabel(global ? u"GLOBALE"_s : u"STORE"_s, parent);
    label->setObjectName(u"taskScopeBadge"_s);
    const QString colour = global ? u"#7B1FA2"_s : u"#1976D2"_s;
    // arg replaces both places of %1, so text and border share one colour.
    label->setStyleSheet(u"color: %1; border: 1px solid %1; border-radius: 4px; padding: 1px 6px;"
                         " font-size: 11px; font-weight: bold;"_s.arg(colour));
    return label;
}

QLabel *elided(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setObjectName(name);
    // Without wrapping, a long title would stay on one line and ask for its full width.
    label->setWordWrap(true);
    // Two lines at most: the card keeps its height whatever was typed.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
    return label;
}

} // namespace

TaskCard::TaskCard(const TaskModel &task, const QDateTime &now, std::function<void()> open, QWidget *parent)
    : QFrame(parent), m_open(std::move(open))
{
    setObjectName(u"taskCard"_s);
    setProperty(kKorvanRoleProperty, kRoleCard);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->addWidget(badge(task.isGlobal(), this));
    top->addStretch(1);
    // Without a due date both m_dueIcon and m_due stay null, which restyle relies on to skip them.
    if (task.dueDate) {
        m_overdue = isTaskOverdue(task, now);
        m_dueIcon = new PlainLabel(this);
        m_dueIcon->setObjectName(u"taskDueIcon"_s);
        m_due = new PlainLabel(taskListDueText(*task.dueDate), this);
        m_due->setObjectName(u"taskDueDate"_s);
        m_due->setProperty("overdue", m_overdue);
        top->addWidget(m_dueIcon);
        top->addWidget(m_due);
    }
    column->addLayout(top);

    QLabel *title = elided(task.title, u"taskTitle"_s, this);
    title->setStyleSheet(u"font-weight: bold; font-size: 15px;"_s);
    column->addWidget(title);
    if (task.description && !task.description->isEmpty())
        column->addWidget(elided(*task.description, u"taskDescription"_s, this));

    auto *people = new QHBoxLayout;
    m_peopleIcon = new PlainLabel(this);
    QStringList names;
    // The names come from the assignment rows, not from assignedToIds, so a task that has only ids
    // shows the text for no assignees.
    for (const StaffMemberModel &member : task.assignedStaff)
        names.append(member.name);
    auto *assignees = new PlainLabel(names.isEmpty() ? u"Nessun assegnatario"_s : names.join(u", "_s), this);
    assignees->setObjectName(u"taskAssignees"_s);
    // A label normally asks for the width of its whole text; this lets the layout shrink it, so a
    // long list of names is cut instead of widening the card.
    assignees->setMinimumWidth(1);
    people->addWidget(m_peopleIcon);
    people->addWidget(assignees, 1);
    column->addLayout(people);
    // Has to follow the creation of m_peopleIcon, which restyle uses without a null check.
    restyle();
    followKorvanTheme(*this, [this] { restyle(); });
}

void TaskCard::restyle()
{
    const KorvanThemeContext context = KorvanThemeContext::of(this);
    const QColor quiet = context.secondaryText();
    m_peopleIcon->setPixmap(korvanIconPixmap(KorvanIcon::people, 16, quiet));
    // m_due and m_dueIcon are created together, so one check covers both.
    if (!m_due)
        return;
    const QColor colour = m_overdue ? context.theme().scheme.error : quiet;
    setIconPixmap(*m_dueIcon, KorvanIcon::schedule, 14, colour);
    m_due->setStyleSheet(u"color: %1; %2"_s.arg(colour.name(), m_overdue ? u"font-weight: bold;"_s : QString()));
}

void TaskCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // Releasing outside the card cancels the click. The callback runs last, so no member is
    // touched after it even if it leads to the card being destroyed.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
        m_open();
}

} // namespace korvan
