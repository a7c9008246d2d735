/*
 * Builds the checks that a form field runs on its text. Each factory moves its message into a
 * lambda, which returns it when the text fails and nullopt when it passes, so checks can be
 * chained with allOf.
 */
#include "core/widgets/validators.h"

#include <QRegularExpression>

namespace korvan {

std::optional<QString> notEmptyValidator(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return QStringLiteral("Campo obbligatorio");
    return std::nullopt;
}

FieldValidator requiredValidator(QString message)
{
    return [message = std::move(message)](const QString &text) -> std::optional<QString> {
        if (notEmptyValidator(text))
            return message;
        return std::nullopt;
    };
}

FieldValidator presentValidator(QString message)
{
    return [message = std::move(message)](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return message;
        return std::nullopt;
    };
}

FieldValidator emailValidator(QString message)
{
    return [message = std::move(message)](const QString &text) -> std::optional<QString> {
        static const QRegularExpression address(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@.]+$"));
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || address.match(trimmed).hasMatch())
            return std::nullopt;
        return message;
    };
}

FieldValidator allOf(std::vector<FieldValidator> validators)
{
    return [validators = std::move(validators)](const QString &text) -> std::optional<QString> {
        // The order matters: emailValidator passes an empty text, so a required check has to be in
        // the list to refuse it.
        for (const FieldValidator &validator : validators) {
            if (std::optional<QString> error = validator(text))
                return error;
        }
        return std::nullopt;
    };
}

} // namespace korvan
