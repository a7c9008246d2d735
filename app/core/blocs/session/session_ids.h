#pragma once

#include <QString>

#include <optional>

namespace korvan {

// The registry's session at this moment; none before it holds one. Repositories and holders take these as
// their sources and ask at every call, so a second sign-in in the same run works on its own company and store.
[[nodiscard]] std::optional<QString> sessionCompanyId();
[[nodiscard]] std::optional<QString> sessionStoreId();
[[nodiscard]] std::optional<QString> sessionStaffId();

} // namespace korvan
