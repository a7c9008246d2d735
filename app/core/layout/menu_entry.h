#pragma once

#include "core/widgets/korvan_icons.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

// The groups of the menu; their labels, icons and places are the menu's own.
enum class MenuGroup { none, operations, masterData };

// One entry a feature puts in the menu: a top-level entry with its icon, or an entry inside a group.
struct MenuEntry
{
    QString label;
    QString routeName;
    QString path;
    MenuGroup group = MenuGroup::none;
    // Its place among the top-level entries and groups, or inside its group; lower comes first.
    int position = 0;
    std::optional<KorvanIcon> icon;
};

// One entry of a menu group.
struct _SubMenuItem
{
    QString label;
    QString routeName;
    QString path;
};

// A line of the menu's list: a route entry (one item, an icon) or a group of items.
struct MenuLine
{
    QString label;
    KorvanIcon icon = KorvanIcon::dashboard;
    bool isGroup = false;
    std::vector<_SubMenuItem> items;
};

// Places the entries of every feature in the menu's order; a group without entries is left out.
[[nodiscard]] std::vector<MenuLine> arrangeMenu(const std::vector<MenuEntry> &entries);

} // namespace korvan
