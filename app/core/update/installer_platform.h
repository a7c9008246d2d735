#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace korvan {

// What an installation needs from the operating system: starting the downloaded installer as a process
// of its own, then ending this program so the installer can replace its files. Tests put a recording
// stand-in here; nothing is ever executed by them.
class InstallerPlatform
{
public:
    virtual ~InstallerPlatform() = default;

    // Returns once the installer has started; throws AppException when it cannot be started.
    virtual void startInstaller(const QString &path, const QStringList &arguments) = 0;
    virtual void quitProgram() = 0;

    // The build's own platform: on Windows it starts the installer; elsewhere there is no installer to run
    // and it says so, leaving the manual download.
    [[nodiscard]] static std::shared_ptr<InstallerPlatform> native();
};

} // namespace korvan
