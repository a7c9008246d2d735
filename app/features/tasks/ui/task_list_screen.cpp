/*
 * Shows the cubit's tasks on one of three stacked pages: a spinner, an error text with a retry
 * button, or tabs that split the tasks by status. The constructor builds the pages once, with
 * blank widgets in the tabs, then connects render() to the cubit's changed signal and calls it for
 * the state already there. Buttons and the pull gesture only launch loadTasks(); the answer comes
 * back as a new state, from which render() picks the page and, when the list is ready, has
 * fillTab() replace each tab's content. Opening and creating tasks leave the screen through the
 * Actions callbacks.
 */
#include "features/tasks/ui/task_list_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/clock.h"
#include "core/widgets/floating_button.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/whole_tabs.h"
#include "features/tasks/blocs/task_list_cubit.h"
#include "features/tasks/ui/task_card.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Positions in the stacked layout. insertWidget() appends when the index is past the end, so the
// constructor must insert the pages in ascending order for these numbers to hold.
constexpr int kBusyPage = 0;
constexpr int kFailurePage = 1;
constexpr int kTabsPage = 2;
// Bottom margin of a card column, so that the last card can be scrolled clear of the floating
// button.
constexpr int kRoomForButton = 80;

struct TabLook
{
    TaskStatus status;
    QString title;
    QString empty;
};

// The order here is the tab order: the constructor, render() and fillTab() all use the array index
// as the tab index.
const std::array<TabLook, 3> &tabLooks()
{
    static const std::array<TabLook, 3> looks{
        {{TaskStatus::open, u"Da Fare"_s, u"Nessun task da fare. 🎉"_s},
         {TaskStatus::inProgress, u"In Corso"_s, u"Nessun task in lavorazione."_s},
         {TaskStatus::completed, u"Completati"_s, u"Nessun task completato."_s}}};
    return looks;
}

} // namespace

TaskListScreen::TaskListScreen(std::shared_ptr<TaskListCubit> cubit, std::shared_ptr<Clock> clock, Actions actions,
                               QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_clock(std::move(clock)), m_actions(std::move(actions))
{
    setObjectName(u"taskListScreen"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bar = new PageAppBar(u"Gestione Task"_s, {}, this);
    auto *refresh = new QToolButton(bar);
    refresh->setObjectName(u"refreshTasksButton"_s);
    refresh->setToolTip(u"Aggiorna"_s);
    refresh->setAutoRaise(true);
    refresh->setIcon(korvanIcon(KorvanIcon::refresh, KorvanThemeContext::of(this).theme().scheme.primary));
    connect(refresh, &QToolButton::clicked, this, [this] { launch(m_cubit->loadTasks()); });
    bar->addAction(refresh);
    outer->addWidget(bar);

    auto *body = new QWidget(this);
    outer->addWidget(body, 1);
    m_pages = new QStackedLayout(body);
    m_pages->insertWidget(kBusyPage, centredProgressSpinner(40, body));

    auto *failure = new QWidget(body);
    auto *failureColumn = new QVBoxLayout(failure);
    failureColumn->addStretch(1);
    auto *errorIcon = new PlainLabel(failure);
    errorIcon->setAlignment(Qt::AlignCenter);
    errorIcon->setPixmap(korvanIconPixmap(KorvanIcon::error, 48, KorvanThemeContext::of(this).theme().scheme.error));
    m_error = new PlainLabel(failure);
    m_error->setObjectName(u"taskListError"_s);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    auto *retry = new QPushButton(u"Riprova"_s, failure);
    retry->setObjectName(u"retryTasksButton"_s);
    setButtonTextIcon(*retry, KorvanIcon::refresh);
    connect(retry, &QPushButton::clicked, this, [this] { launch(m_cubit->loadTasks()); });
    failureColumn->addWidget(errorIcon);
    failureColumn->addWidget(m_error);
    failureColumn->addWidget(retry, 0, Qt::AlignCenter);
    failureColumn->addStretch(1);
    m_pages->insertWidget(kFailurePage, failure);

    m_tabs = new QTabWidget(body);
    m_tabs->setObjectName(u"taskTabs"_s);
    keepTabsWhole(*m_tabs);
    // The blank pages give fillTab() a widget to replace at each index; without them its first
    // call would get a null old page and dereference it.
    for (const TabLook &look : tabLooks())
        m_tabs->addTab(new QWidget(m_tabs), look.title);
    m_pages->insertWidget(kTabsPage, m_tabs);

    m_new = new QPushButton(u"Nuovo Task"_s, this);
    m_new->setObjectName(u"newTaskButton"_s);
    // A style sheet's text colour does not reach the icon, so the label's #1F1F1F is repeated
    // here; change the two together.
    m_new->setIcon(korvanIcon(KorvanIcon::add, QColor(0xFF1F1F1F)));
    m_new->setCursor(Qt::PointingHandCursor);
    m_new->setStyleSheet(u"QPushButton { background: #FF9800; color: #1F1F1F; font-weight: bold; border: none;"
                         " border-radius: 16px; padding: 12px 20px; } QPushButton:hover { background: #FB8C00; }"_s);
    connect(m_new, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so an action left unset makes the button do
        // nothing.
        if (m_actions.newTask)
            m_actions.newTask();
    });

    FloatingButtonPlacement::keepOnTop(m_new, this);

    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    render();
}

void TaskListScreen::render()
{
    const TaskListState &state = m_cubit->state();
    switch (state.status) {
    case ListStatus::initial:
    case ListStatus::loading:
        m_pages->setCurrentIndex(kBusyPage);
        break;
    case ListStatus::error:
        m_error->setText(state.errorMessage.value_or(u"Errore sconosciuto"_s));
        m_pages->setCurrentIndex(kFailurePage);
        break;
    case ListStatus::ready:
        // One pass over the list per tab keeps the cubit's order within each. Tasks open,
        // completed, open give two pointers to tab 0, none to tab 1, which then shows its empty
        // text, and one to tab 2. The pointers lead into the cubit's state, so fillTab() must copy
        // whatever outlives this call.
        for (int tab = 0; tab < int(tabLooks().size()); ++tab) {
            std::vector<const TaskModel *> tasks;
            for (const TaskModel &task : state.tasks)
                if (task.status == tabLooks().at(tab).status)
                    tasks.push_back(&task);
            fillTab(tab, tasks);
        }
        m_pages->setCurrentIndex(kTabsPage);
        break;
    }
}

void TaskListScreen::fillTab(int tab, const std::vector<const TaskModel *> &tasks)
{
    // A tab's content is made anew at each answer: a short list read again only on changes.
    const int current = m_tabs->currentIndex();
    // Fetched before removeTab(), after which the index no longer leads to it.
    QWidget *old = m_tabs->widget(tab);
    QWidget *page = nullptr;
    if (tasks.empty()) {
        auto *empty = new PlainLabel(tabLooks().at(tab).empty, m_tabs);
        empty->setObjectName(u"emptyTaskTab"_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(u"font-style: italic;"_s);
        page = empty;
    } else {
        auto *scroll = new QScrollArea(m_tabs);
        // Lets the column take the viewport's width; otherwise the content would keep its own
        // size.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget(scroll);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, kRoomForButton);
        column->setSpacing(12);
        // Read once, so that all the cards of a tab are measured against the same moment.
        const QDateTime now = m_clock->now();
        // Each card's callback holds its own copy of the task, since a later load may replace the
        // list that the pointer leads into.
        for (const TaskModel *task : tasks)
            column->addWidget(new TaskCard(
                *task, now,
                [this, copy = *task] {
                    if (m_actions.openTask)
                        m_actions.openTask(copy);
                },
                content));
        column->addStretch(1);
        scroll->setWidget(content);
        new PullToRefresh(scroll, [cubit = m_cubit] { return cubit->loadTasks(); });
        page = scroll;
    }
    // Removing a tab can move the selection, hence the index saved above. With tab 1 current,
    // refilling tab 0 shifts it to 0 and back to 1; refilling tab 1 itself selects a neighbour
    // until setCurrentIndex(1) returns to it.
    m_tabs->removeTab(tab);
    m_tabs->insertTab(tab, page, tabLooks().at(tab).title);
    m_tabs->setCurrentIndex(current);
    // removeTab() does not delete the page, so it is hidden and disposed of here. Deletion waits
    // for the event loop, in case one of the page's own widgets is still handling an event.
    old->hide();
    old->deleteLater();
}

} // namespace korvan
