#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korvan {

// A form validator: an error text for the given text, or none when it is fine.
using FieldValidator = std::function<std::optional<QString>(const QString &)>;

// The required-field rule: "Campo obbligatorio" for none or a text that is blank once trimmed.
[[nodiscard]] std::optional<QString> notEmptyValidator(const std::optional<QString> &text);

// The required-field rule with the form's own sentence (for example "Il nome è obbligatorio").
[[nodiscard]] FieldValidator requiredValidator(QString message = QStringLiteral("Campo obbligatorio"));
// Only an empty text fails: blanks count as text, for a form whose holder weighs the trimmed value itself.
[[nodiscard]] FieldValidator presentValidator(QString message = QStringLiteral("Campo obbligatorio"));
// An e-mail address of the form name@domain.tld, blanks around it allowed; an empty text passes, so
// an optional address is only checked when given.
[[nodiscard]] FieldValidator emailValidator(QString message);
// The first message of the validators, in order.
[[nodiscard]] FieldValidator allOf(std::vector<FieldValidator> validators);

} // namespace korvan
