#pragma once

#include <QString>

#include <array>
#include <optional>

namespace korvan {

// The appearance the user chose; listed in this order by the theme settings view.
enum class AppThemeMode { light, dark, system };

inline constexpr std::array<AppThemeMode, 3> kAppThemeModes{AppThemeMode::light, AppThemeMode::dark,
                                                            AppThemeMode::system};

// "light", "dark", "system": the text kept in the preferences.
[[nodiscard]] QString appThemeModeValue(AppThemeMode mode);
// "Chiaro", "Scuro", "Sistema".
[[nodiscard]] QString appThemeModeLabel(AppThemeMode mode);
// A resource path of the mode's icon: a sun, a crescent moon, a half-filled circle.
[[nodiscard]] QString appThemeModeIcon(AppThemeMode mode);
// Exact match on the stored value (case and blanks count); anything else, or nothing, follows the system.
[[nodiscard]] AppThemeMode appThemeModeFromValue(const std::optional<QString> &value);
// Whether the mode shows the dark theme, given the operating system's current appearance.
[[nodiscard]] bool appThemeModeIsDark(AppThemeMode mode, bool systemIsDark);

} // namespace korvan
