#pragma once

#include "core/blocs/cubit.h"

#include <functional>
#include <memory>

namespace korvan {

class PreferencesStore;

struct SettingsState
{
    bool isSingleUserMode = false;

    [[nodiscard]] SettingsState copyWith(bool value) const { return {.isSingleUserMode = value}; }
    bool operator==(const SettingsState &) const = default;
};

// Single-user mode on this workstation: remembered under the session's preference key and handed to the session,
// which holds the flag every feature reads.
class SettingsCubit final : public Cubit<SettingsState>
{
    Q_OBJECT
public:
    // Reads the remembered mode (off when missing) and hands it to the session at once.
    SettingsCubit(std::shared_ptr<PreferencesStore> preferences, std::function<void(bool)> applyToSession,
                  QObject *parent = nullptr);

    // A preference that cannot be written is only logged: the session and the switch still change.
    void toggleSingleUserMode();

private:
    void apply(bool value);

    std::shared_ptr<PreferencesStore> m_preferences;
    std::function<void(bool)> m_applyToSession;
};

} // namespace korvan
