#pragma once

#include <QFont>
#include <QString>

namespace korvan {

inline constexpr auto kKorvanFontFamily = "Poppins";
// The colour emoji font of the desktop (Debian's fonts-noto-color-emoji), where Poppins has no glyph.
inline constexpr auto kEmojiFontFamily = "Noto Color Emoji";

// Poppins at a pixel size, a weight (100 to 900) and a slant. The bundled faces are registered on first
// use; each weight is a family of its own in the font files, so the family is picked by weight here and
// nobody asks Qt to synthesise a weight that is really there.
[[nodiscard]] QFont korvanFont(qreal pixelSize, int weight = 400, bool italic = false);

// The family that holds the face of that weight; the plain "Poppins" when the faces are not bundled.
[[nodiscard]] QString korvanFontFamily(int weight, bool italic = false);

} // namespace korvan
