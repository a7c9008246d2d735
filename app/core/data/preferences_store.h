#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace korvan {

class PreferencesWriteError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The few local preferences of this workstation, read once from a JSON file and kept in memory.
// Every change rewrites the whole file atomically, so a crash never leaves half a file behind.
class PreferencesStore final
{
public:
    explicit PreferencesStore(QString filePath);

    // The default place: preferences.json in the user's configuration folder for this program.
    [[nodiscard]] static QString defaultFilePath();

    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const;

    // Each write throws PreferencesWriteError when the file cannot be saved; memory keeps the old value then.
    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void remove(const QString &key);

    [[nodiscard]] const QString &filePath() const { return m_filePath; }

private:
    void write(QJsonObject next);

    QString m_filePath;
    QJsonObject m_values;
};

} // namespace korvan
