#pragma once

#include "core/widgets/korvan_icons.h"
#include "features/operations/models/operation_type.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace korvan {

// The glyph of a line category, the same wherever the category is shown (a line, a filter, a target's quota).
[[nodiscard]] KorvanIcon operationTypeGlyph(OperationType type);
// The icon of a line category, drawn in the colour asked for (its own colour where a chip shows it).
[[nodiscard]] QPixmap operationTypePixmap(OperationType type, int size, const QColor &colour);
[[nodiscard]] QIcon operationTypeIcon(OperationType type, const QColor &colour, int size = 24);

} // namespace korvan
