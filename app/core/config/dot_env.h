#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

namespace korvan {

class DotEnvError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The KEY=VALUE configuration file of the program. Reading it is one step and using it another:
// asking a loader that never loaded is an error of its own, the one that stops start-up.
class DotEnv final
{
public:
    // Throws DotEnvError when the file is missing, unreadable or empty.
    void load(const QString &filePath);

    // Parses text that was already read (the file's content).
    void loadFromText(const QString &text);

    [[nodiscard]] bool isInitialized() const { return m_initialized; }

    // Throws DotEnvError ("NotInitializedError") when nothing was loaded.
    [[nodiscard]] std::optional<QString> value(const QString &key) const;

    // Where the file is looked for: KORVAN_ENV_FILE, else ".env" in the program's data folder.
    [[nodiscard]] static QString defaultFilePath();

private:
    QHash<QString, QString> m_values;
    bool m_initialized = false;
};

struct BackendConfig
{
    QString url;
    QString publishableKey;
    bool operator==(const BackendConfig &) const = default;
};

// The backend address and key: the file's values trimmed, each missing or blank one taken from the build.
[[nodiscard]] BackendConfig resolveBackendConfig(const DotEnv &env);

// The build's fallbacks, set as CMake cache settings.
[[nodiscard]] BackendConfig buildDefaults();

} // namespace korvan
