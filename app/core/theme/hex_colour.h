#pragma once

#include <QColor>
#include <QString>

namespace korvan {

// "#E60000" read as an opaque colour (the digits after "FF", hexadecimal); anything that is not a
// hexadecimal colour reads as the default blue-grey.
[[nodiscard]] QColor opaqueColourOfHex(const QString &hex);

} // namespace korvan
