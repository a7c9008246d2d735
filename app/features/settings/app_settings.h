#pragma once

#include <memory>

namespace korvan {

class PreferencesStore;

// The program's one holder of this workstation's preferences, as the settings read them.
struct AppSettings
{
    std::shared_ptr<PreferencesStore> preferences;
};

} // namespace korvan
