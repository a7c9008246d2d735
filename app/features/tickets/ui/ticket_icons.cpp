/*
 * Draws the ticket pages' line icons from small SVG fragments written in code. A TicketIcon picks
 * its fragments, which go with the size and colour to the shared outlinePixmap().
 */
#include "features/tickets/ui/ticket_icons.h"

#include "core/widgets/korvan_icons.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the paths and circles, so all icons keep one line weight. The stroke colour is the
// letter C, which is no colour by itself; the wanted one travels separately to outlinePixmap().
const QString kStroke = u"fill='none' stroke='C' stroke-width='2' stroke-linejoin='round' stroke-linecap='round'"_s;

QString path(const QString &d)
{
    return u"<path d='"_s + d + u"' "_s + kStroke + u"/>"_s;
}

QString outline(TicketIcon icon)
{
    switch (icon) {
    case TicketIcon::filterOff:
        return path(u"M4 5h16l-6 7v6l-4 2v-8z"_s) + path(u"M3 3l18 18"_s);
    case TicketIcon::filterList:
        return path(u"M4 7h16M7 12h10M10 17h4"_s);
    case TicketIcon::gridView:
        return path(u"M4 4h7v7H4zM13 4h7v7h-7zM4 13h7v7H4zM13 13h7v7h-7z"_s);
    case TicketIcon::inbox:
        return path(u"M3 5h18v14H3z"_s) + path(u"M3 14h5l1.5 2.5h5L16 14h5"_s);
    case TicketIcon::approval:
        return path(u"M8 3h8v4l-2 4h-4L8 7z"_s) + path(u"M4 13h16v4H4zM6 20h12"_s);
    case TicketIcon::lorry:
        // The wheels are circles, which path() can't wrap, so they take kStroke by hand.
        return path(u"M2 6h12v10H2zM14 10h4l3 3v3h-7z"_s) + u"<circle cx='6' cy='18' r='2' "_s + kStroke +
               u"/><circle cx='17' cy='18' r='2' "_s + kStroke + u"/>"_s;
    case TicketIcon::pause:
        return path(u"M9 5v14M15 5v14"_s);
    case TicketIcon::pdf:
        return path(u"M6 2h9l5 5v15H6z"_s) + path(u"M14 2v6h6"_s) + path(u"M9 13h6M9 17h6"_s);
    case TicketIcon::image:
        return path(u"M3 4h18v16H3z"_s) + path(u"M3 16l5-5 4 4 3-3 6 6"_s);
    }
    // Reached only by a value that matches no enumerator.
    return {};
}

} // namespace

QPixmap ticketIconPixmap(TicketIcon icon, int size, const QColor &colour)
{
    return outlinePixmap(outline(icon), size, colour);
}

QIcon ticketIcon(TicketIcon icon, const QColor &colour, int size)
{
    // The icon holds this one pixmap, which QIcon shrinks but doesn't enlarge, so pass the largest
    // size it will be shown at.
    return QIcon(ticketIconPixmap(icon, size, colour));
}

} // namespace korvan
