#pragma once

#include "features/tasks/models/task_model.h"

#include <QDateTime>
#include <QFrame>

#include <functional>

namespace korvan {

// One task of the list: scope badge and due date, title, description and assignees; a click opens it.
class TaskCard final : public QFrame
{
    Q_OBJECT
public:
    TaskCard(const TaskModel &task, const QDateTime &now, std::function<void()> open, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The due date and the icons take the theme's colours; they follow when the theme changes.
    void restyle();

    std::function<void()> m_open;
    bool m_overdue = false;
    class QLabel *m_dueIcon = nullptr;
    class QLabel *m_due = nullptr;
    class QLabel *m_peopleIcon = nullptr;
};

} // namespace korvan
