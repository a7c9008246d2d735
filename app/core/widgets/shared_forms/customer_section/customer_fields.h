#pragma once

#include "core/widgets/korvan_text_field.h"

namespace korvan {

// A fiscal code or VAT number field: letters shown in capitals, no autocorrection, and nothing but
// the letters a to z and the digits kept as typed.
[[nodiscard]] KorvanTextFieldOptions fiscalCodeFieldOptions(QString label);

} // namespace korvan
