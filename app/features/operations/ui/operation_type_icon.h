#pragma once

#include "core/widgets/korvan_icons.h"
#include "features/operations/models/operation_detail_model.h"
#include "features/operations/models/operation_type.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <optional>

namespace korvan {

// The glyph of a line category, the same wherever the category is shown (a line, a filter, a target's quota).
[[nodiscard]] KorvanIcon operationTypeGlyph(OperationType type);
// The icon of a line category, drawn in the colour asked for (its own colour where a chip shows it).
[[nodiscard]] QPixmap operationTypePixmap(OperationType type, int size, const QColor &colour);
[[nodiscard]] QIcon operationTypeIcon(OperationType type, const QColor &colour, int size = 24);

// The glyph a line shows in place of its type's icon: the supply or the sport its sub-type names, or the wrench of
// a line without a type; none where the type's own icon stands.
[[nodiscard]] std::optional<KorvanIcon> operationLineGlyph(const OperationDetailModel &line);

} // namespace korvan
