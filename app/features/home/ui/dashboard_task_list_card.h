#pragma once

#include "features/home/ui/dashboard_card_frame.h"

#include <QDateTime>

#include <memory>

namespace korvan {

class AppRouter;
class Clock;
class DashboardTaskListCubit;
struct TaskModel;

// Day and month without leading zeros, as the task rows show a due date: 5/3 for the 5th of March.
[[nodiscard]] QString shortDueDate(const QDateTime &due);

// "I Miei Task": the holder's tasks, one row each opening the task's editor; elsewhere the task list.
class DashboardTaskListCard final : public DashboardCardFrame
{
    Q_OBJECT
public:
    DashboardTaskListCard(AppRouter &router, std::shared_ptr<DashboardTaskListCubit> holder,
                          std::shared_ptr<Clock> clock, QWidget *parent = nullptr);

private:
    void render();
    [[nodiscard]] QWidget *taskRow(const TaskModel &task, QWidget *parent);

    AppRouter &m_router;
    std::shared_ptr<DashboardTaskListCubit> m_holder;
    std::shared_ptr<Clock> m_clock;
};

} // namespace korvan
