#pragma once

#include <QColor>

class QWidget;

namespace korvan {

// A type's or a status's hue as text or mark on the theme in force for the widget: deeper on a light page,
// paler on a dark one, so that it always reads.
[[nodiscard]] QColor operationHue(const QColor &hue, const QWidget *context);

// The hue as the fill under white text (status chip, "Salva e chiudi"), deepened until the text reads.
[[nodiscard]] QColor fillUnderWhite(const QColor &hue);

} // namespace korvan
