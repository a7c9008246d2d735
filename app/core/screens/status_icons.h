#pragma once

#include <QColor>
#include <QPixmap>

namespace korvan {

// The two drawings of the start-up screens, painted so that no icon font or asset is needed.
[[nodiscard]] QPixmap lightningBoltIcon(int size, const QColor &colour);
[[nodiscard]] QPixmap noNetworkIcon(int size, const QColor &colour);

} // namespace korvan
