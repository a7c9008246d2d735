/*
 * Places both paths in the data folder; the empty entryPoint selects Engine::run's default entry
 * symbol.
 */
#include "engine_project.h"

#include <QDir>

namespace korvan::host {

EngineProject EngineProject::onDataFolder(const QString &dataFolder)
{
    const QDir data(dataFolder);
    return {data.filePath(QStringLiteral("assets")), data.filePath(QStringLiteral("app")), {}, {}};
}

} // namespace korvan::host
