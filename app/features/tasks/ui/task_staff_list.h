#pragma once

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace korvan {

class TaskFormCubit;

// The assignable staff of the task editor, group by group: a header with "Seleziona Tutti" or
// "Deseleziona", then one chip per member, checked while selected. Follows the editor's state, so
// the panel and the dialog show every tap at once.
class TaskStaffList final : public QWidget
{
    Q_OBJECT
public:
    explicit TaskStaffList(std::shared_ptr<TaskFormCubit> cubit, QWidget *parent = nullptr);

private:
    void render();

    std::shared_ptr<TaskFormCubit> m_cubit;
    QVBoxLayout *m_column = nullptr;
};

} // namespace korvan
