#pragma once

#include <QString>

#include <optional>

namespace korvan {

// The required-field rule: "Campo obbligatorio" for none or a text that is blank once trimmed.
[[nodiscard]] std::optional<QString> notEmptyValidator(const std::optional<QString> &text);

} // namespace korvan
