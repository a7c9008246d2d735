#pragma once

#include "core/widgets/korvan_icons.h"

#include <QColor>
#include <QString>

#include <optional>

namespace korvan {

// One choice of a picker: the text, and optionally a second line, a colour swatch or an icon.
struct PickerItem
{
    QString id;
    QString text;
    QString subtitle;
    QColor colour;
    std::optional<KorvanIcon> icon;

    bool operator==(const PickerItem &) const = default;
};

} // namespace korvan
