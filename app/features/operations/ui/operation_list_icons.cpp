/*
 * Turns a list mark and a colour into a pixmap or icon. operationListIcon wraps what
 * operationListPixmap draws, which takes the football from the program's shared set and renders
 * the other marks from SVG fragments held here.
 */
#include "features/operations/ui/operation_list_icons.h"

#include "core/widgets/korvan_icons.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The fragments name no real colour: 'C' holds its place, and the colour goes to outlinePixmap
// separately.
QString outline(OperationListIcon icon)
{
    switch (icon) {
    case OperationListIcon::filter: // a funnel
        return u"<path d='M3 5h18l-7 8v6l-4 2v-8z' fill='none' stroke='C' stroke-width='2'/>"_s;
    case OperationListIcon::filterOff: // a funnel struck through
        return u"<path d='M3 5h18l-7 8v6l-4 2v-8z' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 3l18 18' stroke='C' stroke-width='2'/>"_s;
    case OperationListIcon::flame:
        return u"<path d='M12 2c1 4 6 6 6 12a6 6 0 0 1-12 0c0-3 2-5 3-6 0 2 1 3 2 3 0-4-1-6 1-9z' fill='C'/>"_s;
    // Empty because operationListPixmap handles this mark before it would ask for an outline.
    case OperationListIcon::football: // the set's own, which a target's quota shows too
        return {};
    case OperationListIcon::dateRange: // a calendar sheet
        return u"<rect x='3' y='5' width='18' height='16' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 10h18M8 3v4M16 3v4' stroke='C' stroke-width='2'/>"_s;
    case OperationListIcon::supportAgent: // a head with a headset
        return u"<circle cx='12' cy='11' r='5' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M5 12a7 7 0 0 1 14 0v3h-2M7 20h10' fill='none' stroke='C' stroke-width='2'/>"_s;
    }
    return {};
}

} // namespace

QPixmap operationListPixmap(OperationListIcon icon, int size, const QColor &colour)
{
    // Must come before the outline call, which has no shape for this mark.
    if (icon == OperationListIcon::football)
        return korvanIconPixmap(KorvanIcon::football, size, colour);
    return outlinePixmap(outline(icon), size, colour);
}

// Holds one pixmap in a fixed colour, so a new colour needs a new icon; QIcon does not enlarge it
// beyond the given size.
QIcon operationListIcon(OperationListIcon icon, const QColor &colour, int size)
{
    return QIcon(operationListPixmap(icon, size, colour));
}

} // namespace korvan
