/*
 * Maps a ticket status to a colour and an icon and draws that icon at a requested size. A status
 * goes through of(), which picks the pair; outline() turns the icon into SVG text, and
 * outlinePixmap() receives that text with the size and colour. Both switches leave out a default,
 * so a compiler that checks enum switches can point at an enumerator added without a case.
 */
#include "features/tickets/models/ticket_status_visuals.h"

#include "core/widgets/korvan_icons.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kAmber700(0xFF, 0xA0, 0x00);

// Outlines on the 24 by 24 grid of the program's icons, "C" standing for the colour.
QString outline(TicketStatusIcon icon)
{
    switch (icon) {
    case TicketStatusIcon::inbox:
        // No path below uses the capital C curve command, so that letter occurs only as the stroke
        // value and stays unambiguous as the colour's placeholder. Keep to lines, arcs or
        // lower-case curves when adding an icon.
        return u"<rect x='3' y='3' width='18' height='18' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 14h5l1.5 2.5h5L16 14h5' fill='none' stroke='C' stroke-width='2'/>"_s;
    case TicketStatusIcon::build:
        return u"<path d='M14.7 6.3a4 4 0 0 0-5.4 5.1L3 17.7 6.3 21l6.3-6.3a4 4 0 0 0 5.1-5.4l-2.6 2.6-2.4-.6-.6-2.4z' "
               "fill='none' stroke='C' stroke-width='2' stroke-linejoin='round'/>"_s;
    case TicketStatusIcon::hourglassEmpty:
        return u"<path d='M6 2h12v5l-4 5 4 5v5H6v-5l4-5-4-5z' fill='none' stroke='C' stroke-width='2' "
               "stroke-linejoin='round'/>"_s;
    case TicketStatusIcon::checkCircleOutline:
        return u"<circle cx='12' cy='12' r='9' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M8 12.5l3 3 5-6' fill='none' stroke='C' stroke-width='2'/>"_s;
    case TicketStatusIcon::lockOutline:
        // The shackle meets the body exactly: it starts at (8,10) on the body's top edge, rises to
        // y 7, arcs 8 units across to (16,7) and drops 3 back to y 10.
        return u"<rect x='5' y='10' width='14' height='11' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M8 10V7a4 4 0 0 1 8 0v3' fill='none' stroke='C' stroke-width='2'/>"_s;
    case TicketStatusIcon::localShippingOutlined:
        return u"<path d='M2 6h12v10H2zM14 10h4l3 3v3h-7z' fill='none' stroke='C' stroke-width='2' "
               "stroke-linejoin='round'/><circle cx='6' cy='18' r='2' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='17' cy='18' r='2' fill='none' stroke='C' stroke-width='2'/>"_s;
    case TicketStatusIcon::undo:
        return u"<path d='M9 14L4 9l5-5' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M4 9h10a6 6 0 0 1 0 12h-3' fill='none' stroke='C' stroke-width='2'/>"_s;
    }
    return {};
}

} // namespace

TicketStatusVisuals TicketStatusVisuals::of(TicketStatus status)
{
    switch (status) {
    case TicketStatus::open:
        return {QColor(0x60, 0x7D, 0x8B), TicketStatusIcon::inbox};
    case TicketStatus::inProgress:
        return {QColor(0x21, 0x96, 0xF3), TicketStatusIcon::build};
    case TicketStatus::waitingForParts:
    case TicketStatus::waitingForQuote:
    case TicketStatus::waitingForCustomer:
        return {kAmber700, TicketStatusIcon::hourglassEmpty};
    case TicketStatus::ready:
        return {QColor(0x4C, 0xAF, 0x50), TicketStatusIcon::checkCircleOutline};
    case TicketStatus::closed:
        return {QColor(0xBD, 0xBD, 0xBD), TicketStatusIcon::lockOutline};
    case TicketStatus::waitingForShipping:
        return {QColor(0xFF, 0x40, 0x81), TicketStatusIcon::localShippingOutlined};
    case TicketStatus::waitingForReturn:
        return {QColor(0xE0, 0x40, 0xFB), TicketStatusIcon::undo};
    }
    // Reached only by a value outside the enumerators above, which then looks like an open ticket.
    return {QColor(0x60, 0x7D, 0x8B), TicketStatusIcon::inbox};
}

QPixmap TicketStatusVisuals::pixmap(TicketStatus status, int size)
{
    return pixmap(status, size, of(status).color);
}

QPixmap TicketStatusVisuals::pixmap(TicketStatus status, int size, const QColor &colour)
{
    // Only the icon is taken from of() here; the status's own colour gives way to the one passed
    // in.
    return outlinePixmap(outline(of(status).icon), size, colour);
}

} // namespace korvan
