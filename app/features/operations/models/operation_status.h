#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace korvan {

// The states of an operation, in their fixed order.
enum class OperationStatus { success, waitingForAction, waitingForSupport, failure, draft };

[[nodiscard]] const QList<OperationStatus> &allOperationStatuses();

// The text stored in operations.status; the readers elsewhere leave out failed operations by it.
[[nodiscard]] QString operationStatusValue(OperationStatus status);
// The state a text names in any case, underscores ignored ("waiting_for_action", "waitingForAction"). An
// absent text reads as a draft; so does an unknown one, with a log line, so that one odd row never spoils
// a whole page.
[[nodiscard]] OperationStatus operationStatusFromString(const std::optional<QString> &value);

[[nodiscard]] QString operationStatusLabel(OperationStatus status);

} // namespace korvan
