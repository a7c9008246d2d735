#pragma once

#include <QString>

namespace korvan {

enum class UpdateType { none, optional, mandatory };

// The verdict of a version check. The versions are the table's texts as stored, not cleaned.
struct UpdateInfo
{
    UpdateType type = UpdateType::none;
    QString latestVersion;
    QString minVersion;
    QString downloadUrl;
    // The installer's SHA-256 as published beside the version (lower-case hex); empty when none is.
    QString installerSha256;
    bool operator==(const UpdateInfo &) const = default;
};

} // namespace korvan
