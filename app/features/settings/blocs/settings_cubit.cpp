/*
 * Keeps one flag in step in the stored preference, the session and this cubit's state. Start-up
 * and toggling both end in apply(), which tells the session before emitting, so listeners to the
 * new state find the session already updated.
 */
#include "features/settings/blocs/settings_cubit.h"

#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "core/logging/log.h"

namespace korvan {

SettingsCubit::SettingsCubit(std::shared_ptr<PreferencesStore> preferences, std::function<void(bool)> applyToSession,
                             QObject *parent)
    : Cubit(SettingsState{}, parent), m_preferences(std::move(preferences)), m_applyToSession(std::move(applyToSession))
{
    apply(m_preferences->getBool(SessionCubit::kSingleUserModeKey).value_or(false));
}

void SettingsCubit::toggleSingleUserMode()
{
    const bool value = !state().isSingleUserMode;
    try {
        // Only a write error is absorbed; another exception would leave before apply() and the
        // mode would stay as it was.
        m_preferences->setBool(SessionCubit::kSingleUserModeKey, value);
    } catch (const PreferencesWriteError &error) {
        logLine(QStringLiteral("Preferenza modalità utente singolo non salvata: ") + QString::fromUtf8(error.what()));
    }
    apply(value);
}

void SettingsCubit::apply(bool value)
{
    m_applyToSession(value);
    emitState(state().copyWith(value));
}

} // namespace korvan
