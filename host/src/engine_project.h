#pragma once

#include <QString>

#include <string>
#include <vector>

namespace korvan::host {

// What the engine needs to start, all built from the data folder beside the program.
struct EngineProject
{
    QString assetFolder;
    QString appLibrary; // without prefix and suffix: the platform's library naming applies
    QString entryPoint; // empty: the application's default entry
    std::vector<std::string> entryArguments;

    [[nodiscard]] static EngineProject onDataFolder(const QString &dataFolder);
    bool operator==(const EngineProject &) const = default;
};

} // namespace korvan::host
