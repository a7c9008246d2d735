#pragma once

#include "core/blocs/cubit.h"
#include "core/theme/app_theme_mode.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace korvan {

class PreferencesStore;

// The preference that remembers the appearance; only ThemeBloc reads and writes it.
inline constexpr auto kThemeModeSettingKey = "themeModeSetting";

struct ThemeState
{
    AppThemeMode mode = AppThemeMode::system;

    [[nodiscard]] ThemeState copyWith(std::optional<AppThemeMode> newMode = std::nullopt) const
    {
        return {.mode = newMode.value_or(mode)};
    }
    bool operator==(const ThemeState &) const = default;
};

struct LoadThemeEvent
{
    bool operator==(const LoadThemeEvent &) const = default;
};

struct ChangeThemeEvent
{
    AppThemeMode mode = AppThemeMode::system;
    bool operator==(const ChangeThemeEvent &) const = default;
};

using ThemeEvent = std::variant<LoadThemeEvent, ChangeThemeEvent>;

// Holds the appearance the user chose. It starts as system and takes the remembered choice on
// LoadThemeEvent; a change is written to the preferences before it is shown.
class ThemeBloc final : public Bloc<ThemeState, ThemeEvent>
{
public:
    explicit ThemeBloc(std::shared_ptr<PreferencesStore> preferences, QObject *parent = nullptr);

protected:
    QCoro::Task<> onEvent(ThemeEvent event) override;

private:
    void load();
    void change(AppThemeMode mode);

    std::shared_ptr<PreferencesStore> m_preferences;
};

} // namespace korvan
