#pragma once

#include "core/widgets/korvan_icons.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QWidget;

namespace korvan {

struct CentredNotice
{
    QWidget *page = nullptr;
    QLabel *text = nullptr;
    QPushButton *button = nullptr;
};

// The large glyph over a notice's text, in its colour.
struct NoticeGlyph
{
    KorvanIcon icon;
    QColor colour;
};

// A page that tells one thing in its middle: an optional glyph named objectName + "Icon", the text (a PlainLabel,
// or a MarkupLabel of the program's own words) named objectName, and a button named objectName + "Button" when a
// label is given.
[[nodiscard]] CentredNotice centredNotice(QWidget *parent, std::optional<NoticeGlyph> glyph, QLabel *text,
                                          const QString &objectName, const QString &buttonLabel = {},
                                          const std::function<void()> &onClick = {});

} // namespace korvan
