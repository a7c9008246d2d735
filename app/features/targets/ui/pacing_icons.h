#pragma once

#include <QColor>
#include <QPixmap>

namespace korvan {

// The glyphs of the target pages: the mark of each pacing status and the trophy of a quota taken.
enum class PacingIcon { rocket, checkCircleOutline, bolt, warning, minus, trophy };

[[nodiscard]] QPixmap pacingPixmap(PacingIcon icon, int size, const QColor &colour);

} // namespace korvan
