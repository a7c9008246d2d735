#pragma once

#include "core/widgets/korvan_icons.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMetaEnum>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

namespace korvan {

// A failing comparison names the glyph rather than its number.
inline void PrintTo(KorvanIcon icon, std::ostream *out)
{
    *out << QMetaEnum::fromType<KorvanIcon>().valueToKey(int(icon));
}

namespace testing {

// The glyph of the set a widget shows: a button's icon, a label's picture, else the icon of its first action
// (a text field's leading glyph).
[[nodiscard]] inline std::optional<KorvanIcon> iconOf(const QWidget *widget)
{
    if (!widget)
        return std::nullopt;
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return korvanIconOf(button->icon());
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return korvanIconOf(*label);
    for (const QAction *action : widget->actions())
        if (std::optional<KorvanIcon> icon = korvanIconOf(action->icon()))
            return icon;
    return std::nullopt;
}

// The glyph on the button reading that text (the first such button under the root), none without one.
[[nodiscard]] inline std::optional<KorvanIcon> iconOfButton(const QWidget &root, const QString &text)
{
    for (const QAbstractButton *button : root.findChildren<QAbstractButton *>())
        if (button->text() == text)
            return korvanIconOf(button->icon());
    return std::nullopt;
}

struct ButtonIcon
{
    QString text;
    KorvanIcon icon;
};

// Each button reading the text (under the root) carries the glyph.
inline void expectButtonIcons(const QWidget &root, std::initializer_list<ButtonIcon> buttons)
{
    for (const ButtonIcon &button : buttons)
        EXPECT_EQ(iconOfButton(root, button.text), button.icon) << button.text.toStdString();
}

// Whether any widget under the root (the root included) shows the glyph.
[[nodiscard]] inline bool showsIcon(const QWidget &root, KorvanIcon icon)
{
    if (iconOf(&root) == icon)
        return true;
    const QList<QWidget *> children = root.findChildren<QWidget *>();
    return std::any_of(children.begin(), children.end(),
                       [icon](const QWidget *child) { return iconOf(child) == icon; });
}

} // namespace testing
} // namespace korvan
