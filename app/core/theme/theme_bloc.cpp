#include "core/theme/theme_bloc.h"

#include "core/data/preferences_store.h"
#include "core/logging/log.h"

namespace korvan {

ThemeBloc::ThemeBloc(std::shared_ptr<PreferencesStore> preferences, QObject *parent)
    : Bloc(ThemeState{}, parent), m_preferences(std::move(preferences))
{
}

QCoro::Task<> ThemeBloc::onEvent(ThemeEvent event)
{
    // The store holds every preference in memory and writes synchronously, so neither input waits.
    if (const auto *change = std::get_if<ChangeThemeEvent>(&event))
        this->change(change->mode);
    else
        load();
    co_return;
}

void ThemeBloc::load()
{
    const std::optional<QString> stored = m_preferences->getString(QString::fromLatin1(kThemeModeSettingKey));
    emitState(state().copyWith(appThemeModeFromValue(stored)));
}

void ThemeBloc::change(AppThemeMode mode)
{
    try {
        m_preferences->setString(QString::fromLatin1(kThemeModeSettingKey), appThemeModeValue(mode));
    } catch (const PreferencesWriteError &error) {
        // The appearance only changes once the choice is remembered.
        logLine(QStringLiteral("ThemeBloc caught: %1").arg(QString::fromStdString(error.what())));
        return;
    }
    emitState(state().copyWith(mode));
}

} // namespace korvan
