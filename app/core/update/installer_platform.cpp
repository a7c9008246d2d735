/*
 * Starts the downloaded installer as a detached process on Windows and throws on other systems,
 * and ends this program through Qt's event loop.
 */
#include "core/update/installer_platform.h"

#include "core/data/app_exception.h"

#include <QCoreApplication>
#include <QProcess>

namespace korvan {

namespace {

class NativeInstallerPlatform final : public InstallerPlatform
{
public:
    void startInstaller(const QString &path, const QStringList &arguments) override
    {
#if defined(Q_OS_WIN)
        if (!QProcess::startDetached(path, arguments))
            throw AppException(QStringLiteral("Impossibile avviare l'installazione dell'aggiornamento."));
#else
        Q_UNUSED(path)
        Q_UNUSED(arguments)
        throw AppException(QStringLiteral("L'installazione automatica non è disponibile su questo sistema."));
#endif
    }

    void quitProgram() override
    {
        // Only tells the event loop to finish and then returns, so the caller's remaining code
        // still runs before the program ends.
        QCoreApplication::exit(0);
    }
};

} // namespace

std::shared_ptr<InstallerPlatform> InstallerPlatform::native()
{
    return std::make_shared<NativeInstallerPlatform>();
}

} // namespace korvan
