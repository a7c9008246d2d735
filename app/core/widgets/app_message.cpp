/*
 * Holds a message as a key with an optional parameter and looks up its text only when a screen
 * asks. Copies share one immutable value, which is what makes them compare equal.
 */
#include "core/widgets/app_message.h"

#include "l10n/app_localizations.h"

namespace korvan {

AppMessage::AppMessage(QString key, std::optional<QString> parameter)
    : m_value(std::make_shared<const Value>(Value{std::move(key), std::move(parameter)}))
{
}

QString AppMessage::translatedMessage(const QObject *context) const
{
    const AppLocalizations &texts = l10n(context);
    if (key() == QLatin1String(kCheckEmailToConfirmAccountKey))
        return texts.texts().authCubitCheckEmailToConfirmAccount;
    // This key must come with a parameter: value() throws std::bad_optional_access without one.
    if (key() == QLatin1String(kResetPasswordEmailSentToKey))
        return texts.authCubitResetPasswordEmailSentTo(parameter().value());
    return QStringLiteral("empty message");
}

} // namespace korvan
