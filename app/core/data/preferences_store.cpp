/*
 * Keeps a JSON object in memory, filled from the file by the constructor and read by the getters.
 * Each change is made on a copy and passed to write(), which makes it the current state only once
 * it is saved.
 */
#include "core/data/preferences_store.h"

#include "core/data/user_folders.h"
#include "core/logging/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace korvan {

PreferencesStore::PreferencesStore(QString filePath) : m_filePath(std::move(filePath))
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return; // first run: no preferences yet
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON with an array at the top is refused too, since the keys need an object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // A damaged file must not stop the program; the next write replaces it.
        logLine(QStringLiteral("Preferenze illeggibili in %1: %2").arg(m_filePath, error.errorString()));
        return;
    }
    m_values = document.object();
}

QString PreferencesStore::defaultFilePath()
{
    return QDir(korvanConfigFolder()).filePath(QStringLiteral("preferences.json"));
}

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    const QJsonValue value = m_values.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    // Nothing is converted: an absent key and a stored text "true" both give none.
    const QJsonValue value = m_values.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

void PreferencesStore::setString(const QString &key, const QString &value)
{
    QJsonObject next = m_values;
    next.insert(key, value);
    write(std::move(next));
}

void PreferencesStore::setBool(const QString &key, bool value)
{
    QJsonObject next = m_values;
    next.insert(key, value);
    write(std::move(next));
}

void PreferencesStore::remove(const QString &key)
{
    QJsonObject next = m_values;
    // Removing an absent key is no error, and the file is still rewritten.
    next.remove(key);
    write(std::move(next));
}

void PreferencesStore::write(QJsonObject next)
{
    // The folder may not exist on a first run. If it cannot be made, open() fails below and the
    // error is raised there.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    // The steps run in order and stop at the first failure. The old file stays in place until
    // commit() replaces it.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(next).toJson(QJsonDocument::Indented)) < 0 ||
        !file.commit()) {
        throw PreferencesWriteError(
            QStringLiteral("Impossibile salvare le preferenze: %1").arg(file.errorString()).toStdString());
    }
    m_values = std::move(next);
}

} // namespace korvan
