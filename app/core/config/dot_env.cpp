/*
 * Turns KEY=VALUE text into a lookup table and picks the backend's address and key from it. load()
 * passes the file's text to loadFromText(), which replaces the table and marks the loader ready;
 * value() throws until then. resolveBackendConfig() therefore needs a loaded DotEnv, and falls
 * back to the build's defaults for each value separately.
 */
#include "core/config/dot_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#ifndef KORVAN_DEFAULT_SUPABASE_URL
#error "KORVAN_DEFAULT_SUPABASE_URL must come from the build settings"
#endif
#ifndef KORVAN_DEFAULT_PUBLISHABLE_KEY
#error "KORVAN_DEFAULT_PUBLISHABLE_KEY must come from the build settings"
#endif

namespace korvan {

void DotEnv::load(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw DotEnvError(QStringLiteral("FileNotFoundError: %1").arg(filePath).toStdString());
    const QByteArray content = file.readAll();
    // readAll() also gives nothing when reading fails, so that failure ends here too. A file of
    // comments alone passes and loads as a table without keys.
    if (content.isEmpty())
        throw DotEnvError(QStringLiteral("EmptyEnvFileError: %1").arg(filePath).toStdString());
    loadFromText(QString::fromUtf8(content));
}

void DotEnv::loadFromText(const QString &text)
{
    // Filled aside and moved in at the end, so a second load drops the first one's keys instead of
    // merging.
    QHash<QString, QString> values;
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of files with Windows line ends.
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // -1 is a line without an equals sign, 0 one without a key, such as "=x"; both are
        // skipped.
        if (equals <= 0)
            continue;
        QString key = line.left(equals).trimmed();
        // The prefix has 7 characters: export A = "b c" gives the key A and the value b c.
        if (key.startsWith(QStringLiteral("export ")))
            key = key.mid(7).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        // The minimum of two keeps a lone quote from counting as both the opening and the closing
        // one.
        const bool quoted =
            value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
                                  (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))));
        if (quoted)
            value = value.mid(1, value.size() - 2);
        // A key given twice keeps its last value.
        values.insert(key, value);
    }
    m_values = std::move(values);
    m_initialized = true;
}

std::optional<QString> DotEnv::value(const QString &key) const
{
    if (!m_initialized)
        throw DotEnvError("NotInitializedError");
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    return *found;
}

QString DotEnv::defaultFilePath()
{
    const QString fromEnvironment = qEnvironmentVariable("KORVAN_ENV_FILE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/.env"));
}

BackendConfig buildDefaults()
{
    return {QStringLiteral(KORVAN_DEFAULT_SUPABASE_URL), QStringLiteral(KORVAN_DEFAULT_PUBLISHABLE_KEY)};
}

BackendConfig resolveBackendConfig(const DotEnv &env)
{
    const BackendConfig defaults = buildDefaults();
    const auto pick = [&env](const QString &key, const QString &fallback) {
        const QString given = env.value(key).value_or(QString()).trimmed();
        return given.isEmpty() ? fallback : given;
    };
    return {pick(QStringLiteral("SUPABASE_URL"), defaults.url),
            pick(QStringLiteral("SUPABASE_PUBLISHABLE_KEY"), defaults.publishableKey)};
}

} // namespace korvan
