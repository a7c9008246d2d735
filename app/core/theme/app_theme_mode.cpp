/*
 * Translates the appearance modes to their stored text, label and icon, and resolves a mode to
 * dark or light. Reading a stored text back compares it with what appThemeModeValue writes, so
 * both directions share one spelling.
 */
#include "core/theme/app_theme_mode.h"

namespace korvan {

QString appThemeModeValue(AppThemeMode mode)
{
    switch (mode) {
    case AppThemeMode::light:
        return QStringLiteral("light");
    case AppThemeMode::dark:
        return QStringLiteral("dark");
    case AppThemeMode::system:
        return QStringLiteral("system");
    }
    // The switch has no default, which lets the compiler warn about a mode without a case. Getting
    // here is undefined behaviour in a release build, so callers must pass a real enumerator.
    Q_UNREACHABLE();
}

QString appThemeModeLabel(AppThemeMode mode)
{
    switch (mode) {
    case AppThemeMode::light:
        return QStringLiteral("Chiaro");
    case AppThemeMode::dark:
        return QStringLiteral("Scuro");
    case AppThemeMode::system:
        return QStringLiteral("Sistema");
    }
    Q_UNREACHABLE();
}

QString appThemeModeIcon(AppThemeMode mode)
{
    switch (mode) {
    case AppThemeMode::light:
        return QStringLiteral(":/icons/theme_light.svg");
    case AppThemeMode::dark:
        return QStringLiteral(":/icons/theme_dark.svg");
    case AppThemeMode::system:
        return QStringLiteral(":/icons/theme_system.svg");
    }
    Q_UNREACHABLE();
}

AppThemeMode appThemeModeFromValue(const std::optional<QString> &value)
{
    if (value) {
        // A mode left out of kAppThemeModes would be written but never recognised here.
        for (const AppThemeMode mode : kAppThemeModes) {
            if (*value == appThemeModeValue(mode))
                return mode;
        }
    }
    return AppThemeMode::system;
}

bool appThemeModeIsDark(AppThemeMode mode, bool systemIsDark)
{
    // The system's appearance counts only for the system mode: light stays light on a dark
    // desktop.
    return mode == AppThemeMode::dark || (mode == AppThemeMode::system && systemIsDark);
}

} // namespace korvan
