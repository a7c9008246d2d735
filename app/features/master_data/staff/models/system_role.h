#pragma once

#include <QString>

#include <optional>

namespace korvan {

// A staff member's role in the system; stored as the member's name.
enum class SystemRole { admin, manager, user };

[[nodiscard]] QString systemRoleName(SystemRole role);
// Case-sensitive; anything else, absent included, gives user.
[[nodiscard]] SystemRole systemRoleFromString(const std::optional<QString> &text);

} // namespace korvan
