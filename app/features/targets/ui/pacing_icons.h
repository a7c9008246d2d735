#pragma once

#include <QColor>
#include <QPixmap>

namespace korvan {

// The glyphs of the target pages: the mark of each pacing status, the trophy of a quota taken and the empty
// staff list.
enum class PacingIcon { rocket, checkCircleOutline, bolt, warning, minus, trophy, groupOff };

[[nodiscard]] QPixmap pacingPixmap(PacingIcon icon, int size, const QColor &colour);

} // namespace korvan
