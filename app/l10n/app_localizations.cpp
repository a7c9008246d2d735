/*
 * Holds the Italian texts and finds the set that applies to a given object. Installing makes the
 * set a child of a root object, and lookup climbs from the asking object through its parents, then
 * tries the application. Callers of l10n therefore need an installation to have happened first, or
 * get an exception. Texts with a parameter are filled in by their own methods, the rest are read
 * as they are.
 */
#include "l10n/app_localizations.h"

#include <QCoreApplication>

#include <stdexcept>

namespace korvan {
namespace {

[[nodiscard]] const AppLocalizations *installedOn(const QObject *object)
{
    // Only direct children count, so each step of the climb asks about one object and a set deeper
    // in another branch is not picked up.
    return object->findChild<const AppLocalizations *>(QString(), Qt::FindDirectChildrenOnly);
}

[[nodiscard]] AppTexts italianTexts()
{
    // Designated initialisers must follow the order of the fields in AppTexts. A field left out
    // here compiles and gives an empty text.
    return {
        .commonError = QStringLiteral("Si è verificato un errore: %1"),
        .authCubitResetPasswordEmailSentTo = QStringLiteral("Email per reset password inviata a %1!"),
        .authCubitCheckEmailToConfirmAccount = QStringLiteral("Controlla la tua email per confermare l'account!"),
        .homeWelcomeBack = QStringLiteral("Bentornato, %1! 👋"),
        .authLoginTitle = QStringLiteral("BENTORNATO"),
        .authRegisterTitle = QStringLiteral("CREA ACCOUNT"),
        .authLoginSubtitle = QStringLiteral("Accedi per gestire il tuo business"),
        .authRegisterSubtitle = QStringLiteral("Inizia oggi a digitalizzare il tuo negozio"),
        .authEmailLabel = QStringLiteral("Email aziendale"),
        .authPasswordLabel = QStringLiteral("Password"),
        .authForgotPassword = QStringLiteral("Password dimenticata/Invito scaduto?"),
        .authLoginButton = QStringLiteral("LOGIN"),
        .authRegisterButton = QStringLiteral("REGISTRATI"),
        .authNoAccount = QStringLiteral("Non hai un account?"),
        .authHaveAccount = QStringLiteral("Hai già un account?"),
        .menuCustomers = QStringLiteral("Clienti"),
        .menuSettings = QStringLiteral("Impostazioni"),
        .pdfPreviewTitle = QStringLiteral("Anteprima PDF"),
        .imageOpenError = QStringLiteral("Errore durante l'apertura dell'immagine"),
        .commonClose = QStringLiteral("Chiudi"),
        .homeQuickOperation = QStringLiteral("Operazione"),
        .homeQuickTicket = QStringLiteral("Nuova assistenza"),
        .homeQuickCustomerOrder = QStringLiteral("Ordine Cliente"),
        .homeQuickNote = QStringLiteral("Nota"),
        .homeQuickTask = QStringLiteral("Attività"),
    };
}

} // namespace

AppLocalizations::AppLocalizations(AppTexts texts, QObject *parent) : QObject(parent), m_texts(std::move(texts)) {}

const AppLocalizations *AppLocalizations::of(const QObject *context)
{
    // The nearest set wins: with one on a window and one on the application, a button in the
    // window gets the window's. A null context skips the loop and goes straight to the
    // application.
    for (const QObject *object = context; object; object = object->parent()) {
        if (const AppLocalizations *found = installedOn(object))
            return found;
    }
    // Null before the application object is made and after it is destroyed.
    const QCoreApplication *application = QCoreApplication::instance();
    return application ? installedOn(application) : nullptr;
}

// The parameter is put in with one pass of arg(), so a name holding "%1" or "%2" comes out as written.
QString AppLocalizations::commonError(const QString &error) const
{
    return m_texts.commonError.arg(error);
}

QString AppLocalizations::authCubitResetPasswordEmailSentTo(const QString &email) const
{
    return m_texts.authCubitResetPasswordEmailSentTo.arg(email);
}

QString AppLocalizations::homeWelcomeBack(const QString &name) const
{
    return m_texts.homeWelcomeBack.arg(name);
}

AppLocalizationsIt::AppLocalizationsIt(QObject *parent) : AppLocalizations(italianTexts(), parent) {}

bool AppLocalizationsDelegate::isSupported(const QLocale &locale)
{
    return locale.language() == QLocale::Italian;
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const QLocale &locale)
{
    if (!isSupported(locale)) {
        throw std::logic_error("AppLocalizations: lingua non supportata: " +
                               QLocale::languageToCode(locale.language()).toStdString());
    }
    // Made without a parent, so the returned pointer is its only owner until the caller passes it
    // on.
    return std::make_unique<AppLocalizationsIt>();
}

AppLocalizations &installAppLocalizations(QObject &root, const QLocale &locale)
{
    // If the locale is refused this throws before the root is touched. Otherwise the root becomes
    // the parent first and only then does the pointer let go, so the set has an owner throughout.
    std::unique_ptr<AppLocalizations> texts = AppLocalizationsDelegate::load(locale);
    texts->setParent(&root);
    return *texts.release();
}

const AppLocalizations &l10n(const QObject *context)
{
    const AppLocalizations *texts = AppLocalizations::of(context);
    if (!texts)
        throw std::logic_error("AppLocalizations non installate");
    // The reference is good only as long as the object that owns the set.
    return *texts;
}

} // namespace korvan
