#pragma once

#include "core/theme/korvan_theme.h"

#include <QPalette>
#include <QString>

namespace korvan {

// The dynamic property, on a widget or on the application, that records which theme it was given.
inline constexpr auto kThemeDarkProperty = "korvanThemeDark";
// Set on a widget that keeps its theme whichever the program's is.
inline constexpr auto kOwnThemeProperty = "korvanOwnTheme";

// How a theme's settings reach Qt's widgets: their palette and a style sheet for the shapes and states
// that a palette cannot express. Used once per theme, when the theme is built.
[[nodiscard]] QPalette korvanPalette(const KorvanTheme &theme);
[[nodiscard]] QString korvanStyleSheet(const KorvanTheme &theme);

} // namespace korvan
