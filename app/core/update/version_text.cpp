/*
 * Splits version texts at the first plus sign into name and build number, and compares names as
 * numbers rather than as text.
 */
#include "core/update/version_text.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace korvan {

QString cleanVersion(const QString &version)
{
    return version.section(QLatin1Char('+'), 0, 0).remove(QLatin1Char('v')).trimmed();
}

// Compares numbers, so 1.9.0 comes before 1.10.0, which an alphabetical comparison would reverse.
// Equal versions are not lower.
bool isVersionLower(const QString &a, const QString &b)
{
    if (a == b)
        return false;
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    const auto number = [](const QStringList &pieces, qsizetype i) {
        bool ok = false;
        // Past the end of the list value() gives an empty string, which fails to convert and
        // counts as 0: 1.4 and 1.4.0 are equal.
        const qlonglong value = pieces.value(i).toLongLong(&ok);
        return ok ? value : 0;
    };
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        if (number(left, i) != number(right, i))
            return number(left, i) < number(right, i);
    }
    return false;
}

QString runningVersionName()
{
    return QCoreApplication::applicationVersion().section(QLatin1Char('+'), 0, 0).trimmed();
}

QString runningBuildNumber()
{
    // Takes everything after the first plus sign: "1.4.2+37" gives "37", and a version without one
    // gives an empty text.
    return QCoreApplication::applicationVersion().section(QLatin1Char('+'), 1).trimmed();
}

QString shortVersionString()
{
    const QString name = runningVersionName();
    return name.isEmpty() ? QString() : QStringLiteral("v") + name;
}

QString appVersionString()
{
    const QString shortVersion = shortVersionString();
    const QString build = runningBuildNumber();
    return shortVersion.isEmpty() || build.isEmpty() ? shortVersion : shortVersion + QLatin1Char('+') + build;
}

} // namespace korvan
