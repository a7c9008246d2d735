/*
 * Turns the flat list of entries into the lines of the menu. Ungrouped entries become lines of
 * their own, the members of each group are gathered into one line, and a final sort by position
 * mixes the two kinds.
 */
#include "core/layout/menu_entry.h"

#include <algorithm>
#include <array>

namespace korvan {

namespace {

using namespace Qt::Literals::StringLiterals;

struct GroupLook
{
    MenuGroup group;
    QString label;
    KorvanIcon icon;
    // On the same scale as the positions of ungrouped entries: one at 30 lands between the two
    // groups.
    int position;
};

const std::array<GroupLook, 2> &groupLooks()
{
    static const std::array<GroupLook, 2> looks{{
        {MenuGroup::operations, u"Operatività"_s, KorvanIcon::work, 20},
        {MenuGroup::masterData, u"Anagrafiche"_s, KorvanIcon::folderSpecial, 40},
    }};
    return looks;
}

} // namespace

// For example, ungrouped entries at 30 and 10 and an operations entry at 5 give the order 10, the
// operations group at 20, then 30; the 5 counts only inside its group.
std::vector<MenuLine> arrangeMenu(const std::vector<MenuEntry> &entries)
{
    std::vector<std::pair<int, MenuLine>> placed;
    for (const MenuEntry &entry : entries) {
        if (entry.group == MenuGroup::none) {
            // The line carries its target as its single item, and an entry without an icon gets
            // the dashboard one.
            placed.push_back({entry.position, MenuLine{.label = entry.label,
                                                       .icon = entry.icon.value_or(KorvanIcon::dashboard),
                                                       .items = {{entry.label, entry.routeName, entry.path}}}});
        }
    }
    for (const GroupLook &look : groupLooks()) {
        std::vector<const MenuEntry *> members;
        for (const MenuEntry &entry : entries) {
            if (entry.group == look.group)
                members.push_back(&entry);
        }
        if (members.empty())
            continue;
        // Members with equal positions keep the order in which they were passed in.
        std::stable_sort(members.begin(), members.end(),
                         [](const MenuEntry *a, const MenuEntry *b) { return a->position < b->position; });
        MenuLine line{.label = look.label, .icon = look.icon, .isGroup = true};
        for (const MenuEntry *member : members)
            line.items.push_back({member->label, member->routeName, member->path});
        placed.push_back({look.position, std::move(line)});
    }
    // Ungrouped lines were placed first, so on a tie, such as an entry at 20, the entry comes
    // before the group.
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<MenuLine> lines;
    for (auto &[position, line] : placed)
        lines.push_back(std::move(line));
    return lines;
}

} // namespace korvan
