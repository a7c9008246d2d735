#include "core/widgets/validators.h"

namespace korvan {

std::optional<QString> notEmptyValidator(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return QStringLiteral("Campo obbligatorio");
    return std::nullopt;
}

} // namespace korvan
