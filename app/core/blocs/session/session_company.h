#pragma once

#include <QString>

#include <optional>

namespace korvan {

// The signed-in session's company id, asked at every call and never kept: a sign-in to another company
// in the same run then works on its own rows. None before a company is loaded.
[[nodiscard]] std::optional<QString> sessionCompanyId();

} // namespace korvan
