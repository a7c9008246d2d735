#pragma once

#include <QString>

#include <optional>

namespace korvan {

// An amount as typed in an Italian shop. With a comma present the comma is the decimal mark and every
// point groups thousands ("1.234,50" is 1234.5); with no comma a point is the decimal mark, so a value
// the program wrote itself ("12.50") reads back unchanged. Blanks and a euro sign around it are ignored.
// None for a text that is not an amount; the caller tells empty (no amount) from unreadable (refuse).
[[nodiscard]] std::optional<double> parseAmount(const QString &typed);

// The message shown under an amount field whose non-empty text is not an amount.
[[nodiscard]] QString invalidAmountMessage();

} // namespace korvan
