#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace korvan {

// The categories of an operation's detail lines, in their fixed order.
enum class OperationType {
    al,
    mnp,
    nip,
    unica,
    fwa,
    telepass,
    energy,
    fin,
    entertainment,
    cb,
    upselling,
    business,
    ricontatto,
    altro,
};

// Every category, in declaration order (the order of pickers and filters).
[[nodiscard]] const QList<OperationType> &allOperationTypes();

// The text stored in operation_details.type; the readers elsewhere compare it, so its case is fixed.
[[nodiscard]] QString operationTypeValue(OperationType type);
// The category a stored text names, trimmed and in any case, by its stored text or its name; an absent or
// blank text gives none, any other text the catch-all "Altro", so that an odd line never fails a read.
[[nodiscard]] std::optional<OperationType> operationTypeFromValue(const std::optional<QString> &value);

[[nodiscard]] QString operationTypeLabel(OperationType type);
[[nodiscard]] QString operationTypeShortLabel(OperationType type);
[[nodiscard]] QColor operationTypeColour(OperationType type);

} // namespace korvan
