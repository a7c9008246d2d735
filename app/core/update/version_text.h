#pragma once

#include <QString>

namespace korvan {

// A version as the update table and the program write it: "1.4.2", "v1.4.2+37". Cleaned, it keeps the
// part before the first plus sign, without any letter v, trimmed.
[[nodiscard]] QString cleanVersion(const QString &version);

// Whether cleaned version a comes before cleaned version b: piece by piece at the full stops, each piece
// a whole number (0 when it is not one, so "0-beta" is 0), missing pieces counting as 0.
[[nodiscard]] bool isVersionLower(const QString &a, const QString &b);

// The running program's version name (before the plus sign) and build number (after it), as the program
// reports them; empty when it reports none.
[[nodiscard]] QString runningVersionName();
[[nodiscard]] QString runningBuildNumber();

// "v" and the version name; empty when the program reports no version.
[[nodiscard]] QString shortVersionString();
// "v" + name + "+" + build, or without the plus sign when the build number is empty; empty without a version.
[[nodiscard]] QString appVersionString();

} // namespace korvan
