#include "core/data/user_folders.h"

#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace korvan {

namespace {

constexpr auto kFolderName = "korvan";

#ifdef Q_OS_UNIX
QString accountHome()
{
    const passwd *account = ::getpwuid(::getuid());
    return account && account->pw_dir ? QFile::decodeName(account->pw_dir) : QString();
}
#endif

} // namespace

QString korvanConfigFolder()
{
#ifdef Q_OS_UNIX
    // Qt takes an unset HOME for "/", which would put every user's sign-in in one place.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") && qEnvironmentVariableIsEmpty("HOME")) {
        const QString home = accountHome();
        if (!home.isEmpty())
            return QDir(home).filePath(QStringLiteral(".config/") + QLatin1String(kFolderName));
    }
#endif
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QLatin1String(kFolderName));
}

} // namespace korvan
