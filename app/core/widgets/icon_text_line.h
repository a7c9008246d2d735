#pragma once

#include "core/widgets/korvan_icons.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace korvan {

struct IconTextLine
{
    QWidget *row = nullptr;
    QLabel *text = nullptr;
};

// A text after an icon of the set, the icon at the text's first line and in the colour given; the text
// wraps where the line is narrow.
[[nodiscard]] IconTextLine iconTextLine(KorvanIcon icon, const QColor &iconColour, const QString &text,
                                        QWidget *parent);

} // namespace korvan
