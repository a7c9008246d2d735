#pragma once

#include <QString>

#include <optional>

namespace korvan {

// The company of the registry's session at this moment; none before a company is loaded. Repositories
// take it as their company source, so a second sign-in in the same run works on its own company.
[[nodiscard]] std::optional<QString> sessionCompanyId();

} // namespace korvan
