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
    std::function<void()> m_open;
};

} // namespace korvan
