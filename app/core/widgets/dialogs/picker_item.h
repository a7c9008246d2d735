#pragma once

#include "core/widgets/korvan_icons.h"

#include <QColor>
#include <QString>

#include <optional>

namespace korvan {

// One choice of a picker: the text, and optionally a second line, a colour swatch, an icon or a round
// avatar with a letter.
struct PickerItem
{
    QString id;
    QString text;
    QString subtitle;
    QColor colour;
    std::optional<KorvanIcon> icon;
    // The letter of a person's avatar, drawn in place of an icon; none when empty.
    QString avatar;

    bool operator==(const PickerItem &) const = default;
};

} // namespace korvan
