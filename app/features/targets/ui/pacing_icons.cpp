/*
 * Holds the pacing glyphs as SVG shapes and has them drawn as pixmaps of a wanted size and colour.
 * pacingPixmap looks up the shapes and hands them to outlinePixmap with that size and colour.
 */
#include "features/targets/ui/pacing_icons.h"

#include "core/widgets/korvan_icons.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns bare shapes without an svg element around them. Their colour is written as 'C', which is
// no SVG colour in itself, so a new glyph should write it the same way. Coordinates centre on 12:
// the circle of radius 9 runs from 3 to 21.
QString outline(PacingIcon icon)
{
    switch (icon) {
    case PacingIcon::rocket: // a rocket lifting off, its flame below
        return u"<path d='M12 2c3 2 5 6 5 10l-2 4H9l-2-4c0-4 2-8 5-10z' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='12' cy='9' r='1.8' fill='C'/><path d='M10 19l2 3 2-3' fill='C'/>"_s;
    case PacingIcon::checkCircleOutline:
        return u"<circle cx='12' cy='12' r='9' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M8 12l3 3 5-6' fill='none' stroke='C' stroke-width='2'/>"_s;
    case PacingIcon::bolt:
        return u"<path d='M13 2L5 14h6l-1 8 8-12h-6z' fill='C'/>"_s;
    case PacingIcon::warning: // a rounded triangle with its mark
        return u"<path d='M12 3l10 18H2z' fill='none' stroke='C' stroke-width='2' stroke-linejoin='round'/>"
               "<path d='M12 10v5M12 17v2' stroke='C' stroke-width='2'/>"_s;
    case PacingIcon::minus:
        return u"<path d='M5 12h14' stroke='C' stroke-width='3' stroke-linecap='round'/>"_s;
    case PacingIcon::trophy: // a cup on its stand, with handles
        return u"<path d='M7 3h10v6a5 5 0 0 1-10 0z' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M7 5H4v2a3 3 0 0 0 3 3M17 5h3v2a3 3 0 0 1-3 3M12 14v4M8 21h8' fill='none' stroke='C' "
               "stroke-width='2'/>"_s;
    }
    // Reached by a value outside the enum, which yields no shapes.
    return {};
}

} // namespace

QPixmap pacingPixmap(PacingIcon icon, int size, const QColor &colour)
{
    return outlinePixmap(outline(icon), size, colour);
}

} // namespace korvan
