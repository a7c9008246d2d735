#pragma once

#include <QString>

#include <optional>

namespace korvan {

// Where a task stands; the order is the order of the status list.
enum class TaskStatus { open, inProgress, completed };

// "in_progress" and "completed" are themselves; any other text, or none, is an open task.
[[nodiscard]] TaskStatus taskStatusFromText(const std::optional<QString> &text);
[[nodiscard]] QString taskStatusText(TaskStatus status);
[[nodiscard]] QString taskStatusLabel(TaskStatus status);

} // namespace korvan
