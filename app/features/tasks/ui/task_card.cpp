#include "features/tasks/ui/task_card.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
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
    auto *label = new QLabel(global ? u"GLOBALE"_s : u"STORE"_s, parent);
    label->setObjectName(u"taskScopeBadge"_s);
    const QString colour = global ? u"#7B1FA2"_s : u"#1976D2"_s;
    label->setStyleSheet(u"color: %1; border: 1px solid %1; border-radius: 4px; padding: 1px 6px;"
                         " font-size: 11px; font-weight: bold;"_s.arg(colour));
    return label;
}

QLabel *elided(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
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
    const KorvanTheme &theme = KorvanThemeContext::of(parent).theme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->addWidget(badge(task.isGlobal(), this));
    top->addStretch(1);
    if (task.dueDate) {
        const bool overdue = isTaskOverdue(task, now);
        const QColor colour = overdue ? theme.scheme.error : theme.scheme.onSurfaceVariant;
        auto *icon = new QLabel(this);
        icon->setPixmap(korvanIconPixmap(KorvanIcon::hourglass, 14, colour));
        auto *due = new QLabel(taskListDueText(*task.dueDate), this);
        due->setObjectName(u"taskDueDate"_s);
        due->setProperty("overdue", overdue);
        due->setStyleSheet(u"color: %1; %2"_s.arg(colour.name(), overdue ? u"font-weight: bold;"_s : QString()));
        top->addWidget(icon);
        top->addWidget(due);
    }
    column->addLayout(top);

    QLabel *title = elided(task.title, u"taskTitle"_s, this);
    title->setStyleSheet(u"font-weight: bold; font-size: 15px;"_s);
    column->addWidget(title);
    if (task.description && !task.description->isEmpty())
        column->addWidget(elided(*task.description, u"taskDescription"_s, this));

    auto *people = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(korvanIconPixmap(KorvanIcon::people, 16, theme.scheme.onSurfaceVariant));
    QStringList names;
    for (const StaffMemberModel &member : task.assignedStaff)
        names.append(member.name);
    auto *assignees = new QLabel(names.isEmpty() ? u"Nessun assegnatario"_s : names.join(u", "_s), this);
    assignees->setObjectName(u"taskAssignees"_s);
    assignees->setMinimumWidth(1);
    people->addWidget(icon);
    people->addWidget(assignees, 1);
    column->addLayout(people);
}

void TaskCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
        m_open();
}

} // namespace korvan
