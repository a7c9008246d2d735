/*
 * Lists the holder's tasks, each row with a progress bar colour, a title and a due date that turns
 * bold red once it has passed. Holder and theme changes both lead to render, which empties the
 * body and then shows exactly one of busy mark, failure text, praise for an empty list, or the
 * rows. The clock is injected and is asked for the time as each row is built, so lateness is
 * judged at the moment of the render. A click opens the editor on a copy of the task.
 */
#include "features/home/ui/dashboard_task_list_card.h"

#include "core/routes/app_router.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/clock.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "features/home/blocs/dashboard_task_list_cubit.h"
#include "features/home/ui/home_colours.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// The change to local time comes before the date is taken, because the day can differ: 23:30 UTC
// on 4 March is already the 5th in Italy and gives 5/3.
QString shortDueDate(const QDateTime &due)
{
    const QDate day = due.toLocalTime().date();
    return u"%1/%2"_s.arg(day.day()).arg(day.month());
}

// The holder and the clock are shared, so both stay alive as long as the card does, whereas the
// router is a plain reference and must outlive it.
DashboardTaskListCard::DashboardTaskListCard(AppRouter &router, std::shared_ptr<DashboardTaskListCubit> holder,
                                             std::shared_ptr<Clock> clock, QWidget *parent)
    : DashboardCardFrame(
          u"dashboardTaskListCard"_s, u"I Miei Task"_s, KorvanIcon::assignment, QColor(0xFF9800),
          [&router] { router.pushNamed(u"tasks"_s); }, parent),
      m_router(router),
      m_holder(std::move(holder)),
      m_clock(std::move(clock))
{
    connect(m_holder.get(), &StateHolder::changed, this, [this] { render(); });
    followKorvanTheme(*this, [this] { render(); });
    render();
}

void DashboardTaskListCard::render()
{
    emptyLayoutLater(*body());
    const DashboardTaskListState &state = m_holder->state();
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    // Rows are looked at only when the status is ready; the other cases return, since each fills
    // the body on its own.
    switch (state.status) {
    case ListStatus::initial:
    case ListStatus::loading:
        body()->addWidget(cardBusy(u"taskCardBusy"_s, this), 1, Qt::AlignCenter);
        return;
    case ListStatus::error: {
        QLabel *message = cardMessage(u"taskCardError"_s, this);
        // The holder's own error text follows the fixed words here, unlike in fillListCardStatus,
        // which keeps it back.
        message->setText(u"Errore di caricamento "_s + state.error);
        message->setStyleSheet(u"color: %1;"_s.arg(errorColour(this).name()));
        body()->addWidget(message, 1, Qt::AlignCenter);
        return;
    }
    case ListStatus::ready:
        break;
    }
    if (state.rows.empty()) {
        QLabel *message = cardMessage(u"taskCardEmpty"_s, this);
        message->setText(u"Nessun task in sospeso. Ottimo lavoro!"_s);
        QFont italic = message->font();
        italic.setItalic(true);
        message->setFont(italic);
        message->setStyleSheet(u"color: %1;"_s.arg(theme.secondaryText().name()));
        body()->addWidget(message, 1, Qt::AlignCenter);
        return;
    }
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    for (const TaskModel &task : state.rows)
        column->addWidget(taskRow(task, rows));
    // Keeps a short list at the top instead of spreading its rows over the card's height.
    column->addStretch(1);
    body()->addWidget(cardScroll(rows, this), 1);
}

QWidget *DashboardTaskListCard::taskRow(const TaskModel &task, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setObjectName(u"taskCardRow"_s);
    row->setFlat(true);
    row->setMinimumHeight(36);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 2, 4, 2);
    auto *bar = new QFrame(row);
    bar->setFixedSize(4, 22);
    // Blue marks a task in progress; every other status gets the same grey.
    bar->setStyleSheet(u"background: %1; border-radius: 2px;"_s.arg(
        task.status == TaskStatus::inProgress ? u"#2196F3"_s : u"#BDBDBD"_s));
    line->addWidget(bar);
    auto *title = new ElidedLabel(task.title, row);
    QFont semiBold = title->font();
    semiBold.setWeight(QFont::DemiBold);
    title->setFont(semiBold);
    // Title and due date share the width left by the bar 7 to 3, which keeps the dates of
    // different rows in one column.
    line->addWidget(title, 7);
    auto *due = new PlainLabel(task.dueDate ? shortDueDate(*task.dueDate) : u"Nessuna"_s, row);
    due->setObjectName(u"taskCardDue"_s);
    due->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The full moment is compared, not just the day: a task due today at 9:00 is overdue at 10:00.
    // One that has no due date is never overdue.
    const bool overdue = task.dueDate && *task.dueDate < m_clock->now();
    // Carries the verdict on the label as a property, so it can be read without parsing the style.
    due->setProperty("overdue", overdue);
    due->setStyleSheet(overdue ? u"color: %1; font-weight: bold;"_s.arg(errorColour(this).name())
                               : u"color: %1;"_s.arg(KorvanThemeContext::of(this).secondaryText().name()));
    line->addWidget(due, 3);
    // A task without an id goes to the route as "new", the same id the home screen's quick action
    // uses for a fresh task.
    connect(row, &QPushButton::clicked, this, [this, task] {
        m_router.pushNamed(u"task-form"_s, {{u"id"_s, task.id.value_or(u"new"_s)}}, {}, RouteExtra(task));
    });
    return row;
}

} // namespace korvan
