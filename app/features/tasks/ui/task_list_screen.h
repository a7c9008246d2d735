#pragma once

#include "features/tasks/models/task_model.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;
class QTabWidget;

namespace korvan {

class Clock;
class TaskListCubit;

// "Gestione Task": the store's and the company's tasks in three tabs by status, each a column of cards
// (a red date when the due date is past), a refresh button, and a floating "Nuovo Task" button.
class TaskListScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> newTask;
        std::function<void(const TaskModel &)> openTask;
    };

    TaskListScreen(std::shared_ptr<TaskListCubit> cubit, std::shared_ptr<Clock> clock, Actions actions,
                   QWidget *parent = nullptr);

    [[nodiscard]] QTabWidget *tabs() const { return m_tabs; }
    [[nodiscard]] QPushButton *newTaskButton() const { return m_new; }

private:
    void render();
    void fillTab(int tab, const std::vector<const TaskModel *> &tasks);

    std::shared_ptr<TaskListCubit> m_cubit;
    std::shared_ptr<Clock> m_clock;
    Actions m_actions;
    QStackedLayout *m_pages = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_new = nullptr;
};

} // namespace korvan
