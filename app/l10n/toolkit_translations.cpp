/*
 * Loads Qt's Italian texts and installs them on the application, which must already exist.
 */
#include "l10n/toolkit_translations.h"

#include "core/logging/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace korvan {

QTranslator *installToolkitTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(QCoreApplication::instance());
    // Qt tries the most specific name first, such as qtbase_it_IT.qm, then falls back to
    // qtbase_it.qm.
    if (!translator->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
        logLine(QStringLiteral("Traduzioni italiane di Qt non trovate in ") + folder +
                QStringLiteral(": finestre e menu di Qt restano in inglese."));
        // Without this the unused translator would stay with the application until exit.
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace korvan
