#pragma once

#include <QColor>

class QWidget;

namespace korvan {

// The hue as the fill under white text (status chip, "Salva e chiudi"), deepened until the text reads.
[[nodiscard]] QColor fillUnderWhite(const QColor &hue);

} // namespace korvan
