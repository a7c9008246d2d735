#pragma once

#include <QString>

namespace korvan {

// Text helpers applied to names of people and products and to file names.

// Title-cases a name word by word; Apple product names keep their usual capitals (iPhone, iPad, iMac).
[[nodiscard]] QString myFormat(const QString &text);

// The part after the last full stop, lower-cased; empty for a blank text or one without a full stop.
[[nodiscard]] QString fileExtension(const QString &text);

// Everything before the last full stop; the whole text when there is none; empty for a blank text.
[[nodiscard]] QString fileNameWithoutExtension(const QString &text);

} // namespace korvan
