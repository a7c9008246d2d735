/*
 * Draws icons from small pieces of SVG text in a chosen colour and size, and can say afterwards
 * which icon a QIcon or a label is showing. A request goes from the enum value to its shapes, then
 * to an SVG document with the colour put in, then to a transparent square pixmap. For a QIcon the
 * pixmap sits in an engine that also reports the glyph's name; for a label the name and the
 * pixmap's key are kept as properties. Reading back turns that name into the enum value again. The
 * themed setters paint once straight away and hand the same painting step to followKorvanTheme, so
 * that it can run again with the colour then in force.
 */
#include "core/widgets/korvan_icons.h"

#include "core/theme/korvan_theme_context.h"

#include <QAbstractButton>
#include <QIconEngine>
#include <QLabel>
#include <QMetaEnum>
#include <QPainter>
#include <QSvgRenderer>

namespace korvan {

namespace {

using namespace Qt::Literals::StringLiterals;

// The cloud has no enum value of its own; cloudOff and cloudDone each lay their mark over it. It
// stays unfilled so that a mark in the same colour can be seen inside it.
QString cloudOutline()
{
    return u"<path d='M7 19h10.5a3.5 3.5 0 0 0 .4-6.98A6 6 0 0 0 6.6 10.1 4.5 4.5 0 0 0 7 19z' fill='none' "
           "stroke='C' stroke-width='2' stroke-linejoin='round'/>"_s;
}

// Outlines on a 24 by 24 grid; "C" is replaced by the colour. Stroked shapes keep a 2-unit line.
QString outline(KorvanIcon icon)
{
    // There is no default label, so a compiler that checks enum switches can point out an
    // enumerator without a case. Each case returns only the shapes; outlinePixmap adds the svg
    // element and the colour around them.
    switch (icon) {
    case KorvanIcon::email:
        return u"<rect x='3' y='5' width='18' height='14' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 7l9 6 9-6' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::lock:
        return u"<rect x='5' y='10' width='14' height='11' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M8 10V7a4 4 0 0 1 8 0v3' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='12' cy='15.5' r='1.5' fill='C'/>"_s;
    case KorvanIcon::lockReset:
        return u"<path d='M4 12a8 8 0 1 0 3-6.2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 3v5h5' fill='none' stroke='C' stroke-width='2'/>"
               "<rect x='9' y='11' width='6' height='5' rx='1' fill='C'/>"
               "<path d='M10.5 11V9.5a1.5 1.5 0 0 1 3 0V11' fill='none' stroke='C' stroke-width='1.5'/>"_s;
    case KorvanIcon::refresh:
        return u"<path d='M19 12a7 7 0 1 1-3.5-6.06' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M18.2 7.5L13.8 8.4 16.9 3.2z' fill='C'/>"_s;
    case KorvanIcon::eye:
        return u"<path d='M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12z' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='12' cy='12' r='3' fill='C'/>"_s;
    // The eye comes first because SVG paints later shapes over earlier ones, and the slash from
    // 3,3 to 21,21 has to lie on top. Calling outline again ends after one step, since the icons
    // used as a base (eye, phone, notifications, shoppingCart, calendar) return plain text; a base
    // must not be built from an icon that uses it.
    case KorvanIcon::eyeOff:
        return outline(KorvanIcon::eye) + u"<path d='M3 3l18 18' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::dashboard:
        return u"<rect x='3' y='3' width='8' height='10' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<rect x='13' y='3' width='8' height='6' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<rect x='3' y='15' width='8' height='6' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<rect x='13' y='11' width='8' height='10' rx='1' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::work:
        return u"<rect x='3' y='7' width='18' height='13' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M9 7V5a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1v2' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::trackChanges:
        return u"<circle cx='12' cy='12' r='9' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='12' cy='12' r='5' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='12' cy='12' r='1.5' fill='C'/>"_s;
    case KorvanIcon::folderSpecial:
        return u"<path d='M3 6a1 1 0 0 1 1-1h5l2 2h9a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z' fill='none' "
               "stroke='C' stroke-width='2'/><path d='M12 10l1.2 2.4 2.6.3-1.9 1.8.5 2.5-2.4-1.3-2.4 1.3.5-2.5"
               "-1.9-1.8 2.6-.3z' fill='C'/>"_s;
    case KorvanIcon::settings:
        return u"<circle cx='12' cy='12' r='3' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1' "
               "stroke='C' stroke-width='2'/><circle cx='12' cy='12' r='7' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::bolt:
        return u"<path d='M13 2L4 14h7l-1 8 10-12h-7z' fill='C'/>"_s;
    case KorvanIcon::logout:
        return u"<path d='M10 4H5a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h5' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M9 12h11M16 8l4 4-4 4' fill='none' stroke='C' stroke-width='2'/>"_s;
    // The path has no fill='none' because a straight line encloses no area to fill. A bent or
    // curved line does need it: SVG fills shapes with black by default, and that black would not
    // follow the icon's colour.
    case KorvanIcon::menu:
        return u"<path d='M3 6h18M3 12h18M3 18h18' stroke='C' stroke-width='2'/>"_s;
    // Also the base of phoneForwarded and phoneCallback, which draw their arrows in the upper
    // right. The handset leaves that corner free, so a change of shape here has to keep it so.
    case KorvanIcon::phone:
        return u"<path d='M5 3h4l2 5-2.5 1.5a11 11 0 0 0 6 6L16 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 5a2 2 0 0 1 2-2z' "
               "fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::phoneForwarded:
        return outline(KorvanIcon::phone) +
               u"<path d='M14 6h7M18 3l3 3-3 3' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::whatsapp:
        return u"<path d='M12 3a9 9 0 0 0-7.8 13.5L3 21l4.6-1.2A9 9 0 1 0 12 3z' fill='none' stroke='C' "
               "stroke-width='2'/><path d='M9 8c0 4 3 7 7 7l1-1.5-2-1-1 1c-1.5-.5-2.5-1.5-3-3l1-1-1-2z' fill='C'/>"_s;
    // Under the even-odd rule a point inside both the disc and the tick counts as outside, which
    // makes the hole. The disc has radius 10 around 12,12 and the tick's corners run from 6.22 to
    // 17.78 across and 8.22 to 17.06 down, wholly inside it; a corner beyond the rim would be
    // painted instead of cut out.
    case KorvanIcon::check:
        // The tick is cut out of the disc, so it shows whatever lies beneath: on a white icon over a
        // coloured button it is the button's fill, not white on white.
        return u"<path fill-rule='evenodd' fill='C' d='M2 12a10 10 0 1 0 20 0a10 10 0 1 0-20 0z"
               "M7.78 11.22L10.5 13.94 16.22 8.22 17.78 9.78 10.5 17.06 6.22 12.78z'/>"_s;
    // The exclamation mark is a fixed white: only the quoted C is replaced by the colour. It has
    // to follow the triangle in the text, or the filled triangle would cover it. The error icon is
    // built in the same way.
    case KorvanIcon::warning:
        return u"<path d='M12 2L1 21h22z' fill='C'/><path d='M12 9v5' stroke='white' stroke-width='2'/>"
               "<circle cx='12' cy='17.5' r='1.2' fill='white'/>"_s;
    case KorvanIcon::doubleArrowLeft:
        return u"<path d='M12 6l-6 6 6 6M19 6l-6 6 6 6' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::doubleArrowRight:
        return u"<path d='M5 6l6 6-6 6M12 6l6 6-6 6' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::add:
        return u"<path d='M12 5v14M5 12h14' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::edit:
        return u"<path d='M4 20h4L19 9l-4-4L4 16z' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M13 7l4 4' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::arrowBack:
        return u"<path d='M20 12H5M11 5l-7 7 7 7' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::close:
        return u"<path d='M6 6l12 12M18 6L6 18' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::search:
        return u"<circle cx='10' cy='10' r='6' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M14.5 14.5L20 20' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::arrowDropDown:
        return u"<path d='M7 10l5 5 5-5z' fill='C'/>"_s;
    case KorvanIcon::devices:
        return u"<rect x='2' y='5' width='14' height='11' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M2 19h14' stroke='C' stroke-width='2'/>"
               "<rect x='17' y='8' width='5' height='11' rx='1' fill='none' stroke='C' stroke-width='2'/>"_s;
    // The bell is shared by notificationsActive, notificationsOff and addAlert, so a change here
    // shows in all of them. Its inside stays unfilled, which is what lets addAlert's plus be seen
    // there.
    case KorvanIcon::notifications:
        return u"<path d='M6 17V11a6 6 0 0 1 12 0v6l2 2H4z' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M10 21h4' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::notificationsActive:
        return outline(KorvanIcon::notifications) +
               u"<path d='M3 9a9 9 0 0 1 3-5M21 9a9 9 0 0 0-3-5' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::notificationsOff:
        return outline(KorvanIcon::notifications) + u"<path d='M3 3l18 18' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::addAlert:
        return outline(KorvanIcon::notifications) + u"<path d='M12 8v6M9 11h6' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::business:
        return u"<path d='M3 21V4h10v17M13 9h8v12M2 21h20' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M6 8h4M6 12h4M6 16h4M16 13h2M16 17h2' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::group:
        return u"<circle cx='9' cy='8' r='3' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 20a6 6 0 0 1 12 0' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='17' cy='9' r='2.5' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M17 14a5 5 0 0 1 5 6' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::person:
        return u"<circle cx='12' cy='8' r='4' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M4 21a8 8 0 0 1 16 0' fill='none' stroke='C' stroke-width='2'/>"_s;
    // The sales categories, and the empty staff list.
    case KorvanIcon::simCard:
        return u"<path d='M7 2h7l5 5v15H7z' fill='none' stroke='C' stroke-width='2'/>"
               "<rect x='10' y='11' width='6' height='7' rx='1' fill='none' stroke='C' stroke-width='1.6'/>"_s;
    case KorvanIcon::plug:
        return u"<path d='M9 2v5M15 2v5M6 7h12v4a6 6 0 0 1-12 0zM12 17v5' fill='none' stroke='C' "
               "stroke-width='2'/>"_s;
    case KorvanIcon::linkedRings:
        return u"<circle cx='9' cy='12' r='5' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='15' cy='12' r='5' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::router:
        return u"<rect x='3' y='14' width='18' height='6' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M12 14v-4M8 7a6 6 0 0 1 8 0M5.5 4.5a9.5 9.5 0 0 1 13 0' fill='none' stroke='C' "
               "stroke-width='2'/>"_s;
    case KorvanIcon::directionsCar:
        return u"<path d='M4 16v-4l2-5h12l2 5v4zM4 16v3h3v-3M17 16v3h3v-3M4 12h16' fill='none' stroke='C' "
               "stroke-width='2'/>"_s;
    case KorvanIcon::tv:
        return u"<rect x='2' y='5' width='20' height='13' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M8 21h8' stroke='C' stroke-width='2'/><path d='M10 9v6l5-3z' fill='C'/>"_s;
    case KorvanIcon::trendingUp:
        return u"<path d='M3 17l6-6 4 4 8-8M15 7h6v6' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::phoneCallback:
        return outline(KorvanIcon::phone) +
               u"<path d='M21 3l-6 6M15 4v5h5' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::moreHoriz:
        return u"<circle cx='5' cy='12' r='2' fill='C'/><circle cx='12' cy='12' r='2' fill='C'/>"
               "<circle cx='19' cy='12' r='2' fill='C'/>"_s;
    // Not built from the group icon: the shoulders here are curves of their own, so a change to
    // group does not reach this one.
    case KorvanIcon::groupOff:
        return u"<circle cx='9' cy='8' r='3' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='17' cy='9' r='2.5' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 20c0-4 3-6 6-6s6 2 6 6M15 14c3 0 6 2 6 5' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 3l18 18' stroke='C' stroke-width='2'/>"_s;

    // Two arcs of the same radius, 8.5, make the crescent: the short one runs from 20,14.5 to
    // 9.5,4 as the inner edge, and the long one goes back by 10.5,10.5 to the starting point, 9.5
    // + 10.5 = 20 and 4 + 10.5 = 14.5.
    case KorvanIcon::darkMode:
        return u"<path d='M20 14.5A8.5 8.5 0 0 1 9.5 4a8.5 8.5 0 1 0 10.5 10.5z' fill='none' stroke='C' "
               "stroke-width='2'/>"_s;
    case KorvanIcon::save:
        return u"<path d='M5 3h11l3 3v13a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z' fill='none' stroke='C' "
               "stroke-width='2'/><path d='M7 3v5h8V3' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='12' cy='15' r='2.5' fill='C'/>"_s;
    case KorvanIcon::chevronRight:
        return u"<path d='M9 5l7 7-7 7' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::expandMore:
        return u"<path d='M5 9l7 7 7-7' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::expandLess:
        return u"<path d='M5 15l7-7 7 7' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::star:
        return u"<path d='M12 2.5l2.9 6 6.6.8-4.9 4.5 1.3 6.5L12 17l-5.9 3.3 1.3-6.5-4.9-4.5 6.6-.8z' fill='C'/>"_s;
    // The path is the same text as the filled star's, so a change of shape has to be made in both
    // or the two no longer match when one replaces the other. The 1.8 line is centred on the edge
    // and reaches 0.9 units beyond the filled star.
    case KorvanIcon::starBorder:
        return u"<path d='M12 2.5l2.9 6 6.6.8-4.9 4.5 1.3 6.5L12 17l-5.9 3.3 1.3-6.5-4.9-4.5 6.6-.8z' fill='none' "
               "stroke='C' stroke-width='1.8'/>"_s;
    case KorvanIcon::trash:
        return u"<path d='M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6' fill='none' stroke='C' "
               "stroke-width='2'/>"_s;
    case KorvanIcon::store:
        return u"<path d='M3 9l2-5h14l2 5zM4 9v11h16V9' fill='none' stroke='C' stroke-width='2'/>"
               "<rect x='9' y='14' width='6' height='6' fill='none' stroke='C' stroke-width='2'/>"_s;
    // Differs from group only in the second person's shoulder, which runs from 16,14 to 22,19 here
    // and from 17,14 to 22,20 there.
    case KorvanIcon::people:
        return u"<circle cx='9' cy='8' r='3' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 20a6 6 0 0 1 12 0' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='17' cy='9' r='2.5' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M16 14a5 5 0 0 1 6 5' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::handshake:
        return u"<path d='M2 9l4-3 4 2 3-2 4 1 5 3' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M5 12l5 5a1.5 1.5 0 0 0 2-2M9 14l3 3a1.5 1.5 0 0 0 2-2l-3-3M13 13l2 2a1.5 1.5 0 0 0 2-2l-4-4"
               "-2 1.5a1.5 1.5 0 0 1-2-2L11 6' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::info:
        return u"<circle cx='12' cy='12' r='9' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M12 11v6' stroke='C' stroke-width='2'/><circle cx='12' cy='7.5' r='1.2' fill='C'/>"_s;
    case KorvanIcon::systemUpdate:
        return u"<rect x='6' y='2' width='12' height='20' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M12 7v8M8.5 11.5L12 15l3.5-3.5' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::install:
        return u"<path d='M12 3v11M7 9.5l5 5 5-5' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M4 15v4a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-4' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::error:
        return u"<circle cx='12' cy='12' r='10' fill='C'/><path d='M12 7v6' stroke='white' stroke-width='2'/>"
               "<circle cx='12' cy='16.5' r='1.2' fill='white'/>"_s;
    case KorvanIcon::qrCodeScanner:
        return u"<path d='M3 8V3h5M16 3h5v5M21 16v5h-5M8 21H3v-5' fill='none' stroke='C' stroke-width='2'/>"
               "<rect x='7' y='7' width='4' height='4' fill='C'/><rect x='13' y='7' width='4' height='4' fill='C'/>"
               "<rect x='7' y='13' width='4' height='4' fill='C'/><path d='M13 13h4v4' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::photoCamera:
        return u"<path d='M4 7h3.5l1.5-2.5h6L16.5 7H20a1 1 0 0 1 1 1v11a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V8a1 1 0 0 1 1-1z' "
               "fill='none' stroke='C' stroke-width='2'/><circle cx='12' cy='13' r='3.5' fill='none' stroke='C' "
               "stroke-width='2'/>"_s;
    case KorvanIcon::hourglass:
        return u"<path d='M6 2h12M6 22h12' stroke='C' stroke-width='2'/>"
               "<path d='M7 2v4l5 6-5 6v4M17 2v4l-5 6 5 6v4' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M9 19l3-3 3 3z' fill='C'/>"_s;
    case KorvanIcon::inventory:
        return u"<rect x='3' y='4' width='18' height='4' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M5 8v11a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1V8M10 12h4' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::badge:
        return u"<rect x='3' y='7' width='18' height='14' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M10 3h4v6h-4z' fill='none' stroke='C' stroke-width='2'/><circle cx='8.5' cy='13' r='2' "
               "fill='C'/><path d='M5.5 18.5c.4-1.6 1.6-2.3 3-2.3s2.6.7 3 2.3M14 13h4M14 16.5h3' fill='none' "
               "stroke='C' stroke-width='1.6'/>"_s;
    case KorvanIcon::storefront:
        return u"<path d='M3 9l1.5-5h15L21 9a3 3 0 0 1-6 0 3 3 0 0 1-6 0 3 3 0 0 1-6 0z' fill='none' stroke='C' "
               "stroke-width='2' stroke-linejoin='round'/><path d='M5 12v8h14v-8M10 20v-5h4v5' fill='none' "
               "stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::calendar:
        return u"<rect x='3' y='5' width='18' height='16' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 10h18M8 3v4M16 3v4' fill='none' stroke='C' stroke-width='2'/>"_s;
    // The three squares stand side by side from 13 to 16 down, below the calendar's line at 10.
    // They start at 6.5, 10.5 and 14.5 and are 3 wide, which leaves a gap of 1 between them.
    case KorvanIcon::calendarRange:
        return outline(KorvanIcon::calendar) +
               u"<rect x='6.5' y='13' width='3' height='3' fill='C'/><rect x='10.5' y='13' width='3' height='3' "
               "fill='C'/><rect x='14.5' y='13' width='3' height='3' fill='C'/>"_s;
    case KorvanIcon::print:
        return u"<path d='M7 9V3h10v6M7 17H4a1 1 0 0 1-1-1v-6a1 1 0 0 1 1-1h16a1 1 0 0 1 1 1v6a1 1 0 0 1-1 1h-3' "
               "fill='none' stroke='C' stroke-width='2'/><rect x='7' y='14' width='10' height='7' fill='none' "
               "stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::shoppingCart:
        return u"<path d='M2 3h3l2.5 11h11L21 7H6.2' fill='none' stroke='C' stroke-width='2' "
               "stroke-linejoin='round'/><circle cx='9' cy='19' r='1.8' fill='C'/><circle cx='17' cy='19' r='1.8' "
               "fill='C'/>"_s;
    // The plus is centred at 13.5,10, inside the basket, and its line is thinner than the cart's
    // own so that it stays apart from the basket's edges.
    case KorvanIcon::addShoppingCart:
        return outline(KorvanIcon::shoppingCart) + u"<path d='M13.5 8v4M11.5 10h4' stroke='C' stroke-width='1.8'/>"_s;
    case KorvanIcon::label:
        return u"<path d='M3 7a2 2 0 0 1 2-2h11l5 7-5 7H5a2 2 0 0 1-2-2z' fill='none' stroke='C' stroke-width='2' "
               "stroke-linejoin='round'/>"_s;
    case KorvanIcon::personAdd:
        return u"<circle cx='9' cy='8' r='4' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M2 20c0-3.5 3-6 7-6s7 2.5 7 6M19 8v6M16 11h6' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::send:
        return u"<path d='M3 20l18-8L3 4l2 8zM5 12h8' fill='none' stroke='C' stroke-width='2' "
               "stroke-linejoin='round'/>"_s;
    case KorvanIcon::localShipping:
        return u"<path d='M2 6h12v10H2zM14 9h4l3 4v3h-7' fill='none' stroke='C' stroke-width='2' "
               "stroke-linejoin='round'/><circle cx='6' cy='18' r='2' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='17' cy='18' r='2' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::locationOn:
        return u"<path d='M12 22s7-7.2 7-12.5A7 7 0 0 0 5 9.5C5 14.8 12 22 12 22z' fill='none' stroke='C' "
               "stroke-width='2'/><circle cx='12' cy='9.5' r='2.5' fill='C'/>"_s;
    case KorvanIcon::receipt:
        return u"<path d='M5 2v20l2.3-1.5L9.7 22l2.3-1.5 2.3 1.5 2.4-1.5L19 22V2l-2.3 1.5L14.3 2 12 3.5 9.7 2 7.3 "
               "3.5z' fill='none' stroke='C' stroke-width='1.8' stroke-linejoin='round'/><path d='M8.5 8h7M8.5 "
               "12h7M8.5 16h4' stroke='C' stroke-width='1.8'/>"_s;
    case KorvanIcon::pointOfSale:
        return u"<rect x='6' y='2' width='12' height='6' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M4 12h16l1 8a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1zM12 8v4' fill='none' stroke='C' "
               "stroke-width='2' stroke-linejoin='round'/><path d='M8 16h2M14 16h2' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::build:
        return u"<path d='M14.7 6.3a4 4 0 0 1 5-5l-2.6 2.6.9 2.1 2.1.9 2.6-2.6a4 4 0 0 1-5 5L7.5 20.5a2 2 0 0 1-2.8 "
               "0l-1.2-1.2a2 2 0 0 1 0-2.8z' fill='none' stroke='C' stroke-width='2' stroke-linejoin='round'/>"_s;
    case KorvanIcon::noteAdd:
        return u"<path d='M6 2h8l5 5v14a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1zM14 2v5h5' fill='none' "
               "stroke='C' stroke-width='2' stroke-linejoin='round'/><path d='M12 11v7M8.5 14.5h7' stroke='C' "
               "stroke-width='2'/>"_s;
    case KorvanIcon::taskAlt:
        return u"<path d='M21 11.1V12a9 9 0 1 1-5.3-8.2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M21 4L12 13l-3-3' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::attachFile:
        return u"<path d='M16.5 6.5v10a4.5 4.5 0 0 1-9 0V5a3 3 0 0 1 6 0v10.5a1.5 1.5 0 0 1-3 0V6.5' fill='none' "
               "stroke='C' stroke-width='2' stroke-linecap='round'/>"_s;
    // The letters are SVG text, so their exact shape depends on the sans-serif font found where
    // the program runs. They are centred on 13, the middle of the page, which spans 6 to 20.
    case KorvanIcon::pictureAsPdf:
        return u"<path d='M6 2h9l5 5v15H6z' fill='none' stroke='C' stroke-width='2'/>"
               "<text x='13' y='18' font-size='6.5' font-family='sans-serif' font-weight='bold' "
               "text-anchor='middle' fill='C'>PDF</text>"_s;
    case KorvanIcon::upload:
        return u"<path d='M12 15V3M7 8l5-5 5 5M4 20h16' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::deleteForever:
        return u"<path d='M5 7h14M9 7V4h6v3M7 7l1 14h8l1-14' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M10 11l4 5M14 11l-4 5' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::euro:
        return u"<path d='M17 6a7 7 0 1 0 0 12M4 10h9M4 14h9' fill='none' stroke='C' stroke-width='2' "
               "stroke-linecap='round'/>"_s;
    case KorvanIcon::contentCopy:
        return u"<rect x='8' y='7' width='12' height='15' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M16 3H5a1 1 0 0 0-1 1v13' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::playArrow:
        return u"<path d='M8 5v14l11-7z' fill='C'/>"_s;
    case KorvanIcon::history:
        return u"<path d='M4 12a8 8 0 1 0 2.3-5.6' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 4v5h5M12 8v4.5l3 2' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::engineering:
        return u"<circle cx='9' cy='9' r='3.5' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M4.5 6.5h9M2 21a7 7 0 0 1 14 0' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='19' cy='9' r='2' fill='none' stroke='C' stroke-width='1.6'/>"
               "<path d='M19 5.5v1.5M19 11v1.5M15.5 9H17M21 9h1.5' stroke='C' stroke-width='1.6'/>"_s;
    case KorvanIcon::addBusiness:
        return u"<path d='M3 9l1.5-5h13L19 9M4 9h15M5 9v11h8M5 14h8' fill='none' stroke='C' stroke-width='2' "
               "stroke-linejoin='round'/><path d='M19 13v8M15 17h8' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::notes:
        return u"<path d='M3 6h18M3 10h18M3 14h18M3 18h11' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::tune:
        return u"<path d='M3 6h10M17 6h4M3 12h4M11 12h10M3 18h12M19 18h2' stroke='C' stroke-width='2'/>"
               "<path d='M15 4v4M9 10v4M17 16v4' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::selectAll:
        return u"<rect x='3' y='3' width='18' height='18' rx='2' fill='none' stroke='C' stroke-width='2' "
               "stroke-dasharray='3 2'/><rect x='8' y='8' width='8' height='8' fill='C'/>"_s;
    // The same dashed frame as selectAll, dashes of 3 units with gaps of 2, with a slash in place
    // of the filled block. The frame is written out in both, so the two have to be changed
    // together.
    case KorvanIcon::deselect:
        return u"<rect x='3' y='3' width='18' height='18' rx='2' fill='none' stroke='C' stroke-width='2' "
               "stroke-dasharray='3 2'/><path d='M3 3l18 18' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::pushPin:
        return u"<path d='M8 3h8l-1 2v5l3 4H6l3-4V5z' fill='C' stroke='C' stroke-width='2' stroke-linejoin='round'/>"
               "<path d='M12 14v8' stroke='C' stroke-width='2'/>"_s;
    // The same shape as pushPin but unfilled. The filled pin also carries the 2-unit line, so both
    // take up the same space and exchanging one for the other does not make the icon appear to
    // change size.
    case KorvanIcon::pushPinOutline:
        return u"<path d='M8 3h8l-1 2v5l3 4H6l3-4V5z' fill='none' stroke='C' stroke-width='2' "
               "stroke-linejoin='round'/><path d='M12 14v8' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::stickyNote:
        return u"<path d='M4 4h16v11l-5 5H4z' fill='none' stroke='C' stroke-width='2' stroke-linejoin='round'/>"
               "<path d='M20 15h-5v5M8 9h8M8 13h5' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::schedule:
        return u"<circle cx='12' cy='12' r='9' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M12 7v5.5l3.5 2' fill='none' stroke='C' stroke-width='2'/>"_s;
    // The bars are thick lines standing on 20, with heights of 10, 16 and 7. The base line lies at
    // 21 and is 2.5 thick, so it covers 19.75 to 22.25 and the bars meet it without a gap.
    case KorvanIcon::barChart:
        return u"<path d='M5 20V10M12 20V4M19 20v-7M3 21h18' stroke='C' stroke-width='2.5'/>"_s;
    case KorvanIcon::groupAdd:
        return u"<circle cx='8' cy='8' r='3' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M2 20a6 6 0 0 1 12 0M19 7v6M16 10h6' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::eventRepeat:
        return outline(KorvanIcon::calendar) +
               u"<path d='M15.5 15.5a3.5 3.5 0 1 1-1-2.5M15 12v2h-2' fill='none' stroke='C' stroke-width='1.5'/>"_s;
    case KorvanIcon::assignment:
        return u"<rect x='4' y='4' width='16' height='18' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M9 2h6v4H9zM8 11h8M8 15h8M8 19h5' fill='none' stroke='C' stroke-width='2'/>"_s;

    // The operations' own.
    case KorvanIcon::cloudOff:
        return cloudOutline() + u"<path d='M3 3l18 18' stroke='C' stroke-width='2'/>"_s;
    // The tick goes from 9,14 through 11,16 to 15,12, within the cloud, whose lower edge lies at
    // 19.
    case KorvanIcon::cloudDone:
        return cloudOutline() + u"<path d='M9 14l2 2 4-4' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::designServices: // a ruler crossed by a pencil
        return u"<path d='M3 16.5L16.5 3 21 7.5 7.5 21z' fill='none' stroke='C' stroke-width='2' "
               "stroke-linejoin='round'/><path d='M7.5 12l2 2M10.5 9l2 2M13.5 6l2 2' stroke='C' stroke-width='1.6'/>"
               "<path d='M4 4h3l12 12v3h-3L4 7z' fill='none' stroke='C' stroke-width='2' stroke-linejoin='round'/>"_s;
    case KorvanIcon::tag:
        return u"<path d='M10 3L8 21M16 3l-2 18M4 8.5h16M3.5 15.5h16' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::football: // the centre's patch and the five at the rim
        return u"<circle cx='12' cy='12' r='9' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M12 8.4l3.4 2.5-1.3 4H9.9l-1.3-4zM12 5.4L9.5 3.3h5zM18.3 10l1.2-3 1.5 4.7zM15.9 17.3l3.2.2"
               "-4 3zM8.1 17.3l.8 3.2-4-3zM5.7 10L3 11.7 4.5 7z' fill='C'/><path d='M12 8.4v-3M15.4 10.9l2.9-.9M14.1 "
               "14.9l1.8 2.4M9.9 14.9l-1.8 2.4M8.6 10.9L5.7 10' stroke='C' stroke-width='1.5'/>"_s;
    case KorvanIcon::movie: // a clapperboard
        return u"<rect x='3' y='5' width='18' height='15' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M3 9.5h18M7.5 5l-2 4.5M12.5 5l-2 4.5M17.5 5l-2 4.5' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::musicNote:
        return u"<path d='M12 3v10.55A4 4 0 1 0 14 17V7h4V3z' fill='C'/>"_s;
    case KorvanIcon::flame:
        return u"<path d='M12 2c1 4 6 6 6 12a6 6 0 0 1-12 0c0-3 2-5 3-6 0 2 1 3 2 3 0-4-1-6 1-9z' fill='C'/>"_s;
    // One closed line: it leaves 12,12, turns round the left loop from 6.5,8 to 6.5,16, passes
    // 12,12 again and turns round the right loop from 17.5,8 to 17.5,16 before coming back.
    case KorvanIcon::allInclusive: // the sign of the infinite
        return u"<path d='M12 12c-2-2.5-3.5-4-5.5-4a4 4 0 0 0 0 8c2 0 3.5-1.5 5.5-4s3.5-4 5.5-4a4 4 0 0 1 0 8c-2 0"
               "-3.5-1.5-5.5-4z' fill='none' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::share: // three nodes, the first linked to the other two
        return u"<circle cx='18' cy='5' r='3' fill='C'/><circle cx='6' cy='12' r='3' fill='C'/>"
               "<circle cx='18' cy='19' r='3' fill='C'/><path d='M8.6 10.5l6.8-4M8.6 13.5l6.8 4' stroke='C' "
               "stroke-width='2'/>"_s;
    case KorvanIcon::flag: // a pennant on its pole
        return u"<path d='M5 22V3' stroke='C' stroke-width='2'/><path d='M6 4h13l-3 4.5 3 4.5H6z' fill='C'/>"_s;
    case KorvanIcon::atSign: // the ring closes into the a's stem
        return u"<circle cx='12' cy='12' r='3.5' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M15.5 8v5a2.75 2.75 0 0 0 5.5 0v-1a9 9 0 1 0-3.6 7.2' fill='none' stroke='C' "
               "stroke-width='2' stroke-linecap='round'/>"_s;
    // The envelope's edge is left open on purpose of its shape: it starts at 12,19, goes round by
    // the left and the top, and stops at 21,13. The tick from 14.5,18.5 through 17,21 to 21.5,16.5
    // fills the corner that this leaves.
    case KorvanIcon::markEmailRead: // the envelope, its corner given to the tick
        return u"<path d='M12 19H4a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1h16a1 1 0 0 1 1 1v7' fill='none' stroke='C' "
               "stroke-width='2' stroke-linejoin='round'/><path d='M3 7l9 6 9-6M14.5 18.5l2.5 2.5 4.5-4.5' "
               "fill='none' stroke='C' stroke-width='2'/>"_s;
    // The tick has the same points as markEmailRead's. The bubble's edge runs from 12,16 round to
    // 21,12 and stays open in that corner.
    case KorvanIcon::markChatRead: // the bubble, its corner given to the tick
        return u"<path d='M12 16H7l-4 4V5a1 1 0 0 1 1-1h16a1 1 0 0 1 1 1v7' fill='none' stroke='C' "
               "stroke-width='2' stroke-linejoin='round'/><path d='M14.5 18.5l2.5 2.5 4.5-4.5' fill='none' "
               "stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::merge: // two ways joining into one, onwards
        return u"<path d='M6 21c0-5 6-5.5 6-10V3M18 21c0-5-6-5.5-6-10M8 7l4-4 4 4' fill='none' stroke='C' "
               "stroke-width='2' stroke-linejoin='round'/>"_s;
    case KorvanIcon::toolCase: // a toolbox, its handle, lid line and clasps
        return u"<rect x='3' y='7' width='18' height='13' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M9 7V4h6v3M3 13h18' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M7.5 11v4M16.5 11v4' stroke='C' stroke-width='2.5'/>"_s;
    case KorvanIcon::creditCard:
        return u"<rect x='2' y='5' width='20' height='14' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M2 9.5h20' stroke='C' stroke-width='3'/><path d='M5.5 15h5' stroke='C' stroke-width='2'/>"_s;
    case KorvanIcon::flash: // the camera's flash, straighter than the bolt
        return u"<path d='M7 2h10l-3 7h4L9 22l2-10H7z' fill='C'/>"_s;
    }
    // Reached only by a value that has no case above. The empty text still gives a valid SVG
    // document, so the pixmap drawn from it is fully transparent but not null.
    return {};
}

// Gives the enumerator's own name, such as "email", and glyphNamed reads it back. The two are
// exact opposites for the icons drawn above, because case labels in one switch must all have
// different values. A value without an enumerator gives an empty name. Both functions need the
// enum to be registered with Qt's meta-object system.
QString glyphName(KorvanIcon glyph)
{
    return QString::fromLatin1(QMetaEnum::fromType<KorvanIcon>().valueToKey(int(glyph)));
}

// Draws as the glyph's pixmap would (disabled and scaled forms included) and names the glyph it shows.
class GlyphIconEngine final : public QIconEngine
{
public:
    // The pixmap is wrapped in an ordinary QIcon, and the drawing methods below pass their work on
    // to it. That is where the greyed form for disabled widgets comes from, without a second
    // drawing of the glyph.
    GlyphIconEngine(KorvanIcon glyph, const QPixmap &drawn) : m_glyph(glyph), m_drawn(drawn) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_drawn.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // An icon made from a pixmap is scaled down but not up. At a device pixel ratio of 1, a glyph
    // drawn at 24 gives 16 when asked for 16, and still 24 when asked for 48, so the size it was
    // drawn at is its upper limit.
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_drawn.actualSize(size, mode, state);
    }
    // Overridden so that a caller asking for a pixmap gets the inner icon's own scaling and its
    // disabled form, rather than the base engine's general way of painting into a new pixmap.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_drawn.pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_drawn.availableSizes(mode, state);
    }
    // This is what QIcon::name() returns, and so the only link by which korvanIconOf can find the
    // glyph from a plain QIcon. The name is worked out from the value at each call, so the two
    // cannot drift apart.
    QString iconName() override { return glyphName(m_glyph); }
    // QIcon::isNull() asks its engine, so the answer has to come from the pixmap. An icon drawn at
    // size 0 has a null pixmap and counts as null, although it still has a glyph.
    bool isNull() override { return m_drawn.isNull(); }
    // QIcon calls this when it needs an engine of its own to change, and takes ownership of the
    // result. The copy keeps the glyph, so a detached icon can still be recognised; the pixmap
    // data is shared and not drawn again.
    QIconEngine *clone() const override { return new GlyphIconEngine(*this); }

private:
    // Kept only for the name; the drawing is finished before the engine is made and does not look
    // at this value.
    KorvanIcon m_glyph;
    QIcon m_drawn;
};

// A label's glyph is recorded with the pixmap it was drawn as: a pixmap set later by other means no longer
// counts as the glyph.
const char *const kLabelGlyph = "korvanIcon";
// Holds the QPixmap::cacheKey() of the recorded pixmap. Copies of a pixmap share the key, while a
// pixmap drawn anew or altered gets another, which makes it a cheap test of whether the label
// still shows the same one.
const char *const kLabelGlyphPixmap = "korvanIconPixmap";

// Names that are not enumerators, the empty one included, give no value, so callers can pass in
// whatever name they find without checking it first.
std::optional<KorvanIcon> glyphNamed(const QString &name)
{
    // keyToValue returns -1 for an unknown name, which by itself looks like any other number. The
    // flag tells a failed search from a real value.
    bool known = false;
    // The temporary Latin-1 bytes live until the end of this statement, long enough for the call;
    // their pointer must not be kept beyond it.
    const int value = QMetaEnum::fromType<KorvanIcon>().keyToValue(name.toLatin1().constData(), &known);
    return known ? std::optional(KorvanIcon(value)) : std::nullopt;
}

} // namespace

QPixmap korvanIconPixmap(KorvanIcon icon, int size, const QColor &colour)
{
    return outlinePixmap(outline(icon), size, colour);
}

// Takes the shapes as text, so it can also draw an outline that has no enum value, provided it
// uses the 24 by 24 grid and writes its colour as 'C' in single quotes. The text is taken by value
// because the replacement changes it in place.
QPixmap outlinePixmap(QString outline, int size, const QColor &colour)
{
    // The quotes are part of the search because a capital C is also the SVG command for a curve:
    // locationOn has "C5 14.8 12 22 12 22", which a search for the bare letter would destroy. The
    // colour goes in as #rrggbb, without its alpha, which is set below.
    const QString body = outline.replace(u"'C'"_s, u"'%1'"_s.arg(colour.name(QColor::HexRgb)));
    // The alpha goes on the root element, from which the shapes inherit it: a red with alpha 128
    // of 255 becomes #ff0000 with an opacity of about 0.502. The first arg fills both places
    // marked %1 and the second fills %2. The shapes go in last, so nothing in their text can be
    // taken for a marker.
    const QString svg = u"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill-opacity='%1' "
                        "stroke-opacity='%1'>%2</svg>"_s.arg(colour.alphaF())
                            .arg(body);
    QSvgRenderer renderer(svg.toUtf8());
    // The size counts the pixmap's own pixels, and its device pixel ratio stays at 1. A size of 0
    // gives a null pixmap, on which nothing can be drawn.
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined. Without this fill, whatever was in its memory would
    // show around the lines of the icon.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // With no target rectangle given, the view box is stretched over the whole pixmap. At size 48
    // each unit covers 2 pixels and a 2-unit line is 4 pixels wide; at size 12 the same line is 1
    // pixel wide.
    renderer.render(&painter);
    return pixmap;
}

// The colour is fixed at this point, so the icon does not change with the theme; setThemedIcon
// makes a new one each time it paints. The QIcon takes ownership of the engine and deletes it.
QIcon korvanIcon(KorvanIcon icon, const QColor &colour, int size)
{
    return QIcon(new GlyphIconEngine(icon, korvanIconPixmap(icon, size, colour)));
}

// Finds the glyph by the icon's name alone, which GlyphIconEngine supplies. A null icon, or one
// whose name is no enumerator, gives no value.
std::optional<KorvanIcon> korvanIconOf(const QIcon &icon)
{
    return icon.isNull() ? std::nullopt : glyphNamed(icon.name());
}

void setIconPixmap(QLabel &label, KorvanIcon icon, int size, const QColor &colour)
{
    setIconPixmap(label, icon, korvanIconPixmap(icon, size, colour));
}

// Draws nothing itself: the caller vouches that the pixmap shows this icon, and the label is
// recorded as showing it. It lets one drawn pixmap serve several labels.
void setIconPixmap(QLabel &label, KorvanIcon icon, const QPixmap &drawn)
{
    label.setPixmap(drawn);
    label.setProperty(kLabelGlyph, glyphName(icon));
    // The key is taken from the very pixmap given to the label and must be renewed with every
    // change. If it were left at the old value, korvanIconOf would treat the new picture as one
    // set by other means and find no glyph.
    label.setProperty(kLabelGlyphPixmap, drawn.cacheKey());
}

// Trusts the recorded name only while the label still shows the pixmap recorded with it. After a
// plain setPixmap() or clear() the properties are still there, but the key no longer fits and the
// answer is no value.
std::optional<KorvanIcon> korvanIconOf(const QLabel &label)
{
    const QPixmap shown = label.pixmap();
    // The null test comes first because a null pixmap has the key 0, and a label without the
    // property also reads as 0, so the two would seem to match. A label that was never recorded
    // also has no name, which glyphNamed turns into no value.
    if (shown.isNull() || label.property(kLabelGlyphPixmap).toLongLong() != shown.cacheKey())
        return std::nullopt;
    return glyphNamed(label.property(kLabelGlyph).toString());
}

// colourOf picks the colour from the theme and is called at each painting, so it must not be
// empty. It is moved into the painting step because that step is still needed after this function
// has returned.
void setThemedIcon(QAbstractButton &button, KorvanIcon icon, std::function<QColor(const KorvanThemeContext &)> colourOf)
{
    // The button is held by reference, so the step may run only while the button exists. The theme
    // is looked up inside the step and not captured, or every later run would paint in the first
    // theme's colour.
    const auto paint = [&button, icon, colourOf = std::move(colourOf)] {
        button.setIcon(korvanIcon(icon, colourOf(KorvanThemeContext::of(&button))));
    };
    // followKorvanTheme gets its own copy of the step, with its own copy of colourOf. The direct
    // call that follows gives the button its icon now, without waiting for a change of theme.
    followKorvanTheme(button, paint);
    paint();
}

// The label's counterpart of setThemedIcon. Painting goes through setIconPixmap, so the recorded
// name and key are renewed with each new colour and korvanIconOf still finds the glyph after a
// change of theme.
void setThemedIconPixmap(QLabel &label, KorvanIcon icon, int size,
                         std::function<QColor(const KorvanThemeContext &)> colourOf)
{
    const auto paint = [&label, icon, size, colourOf = std::move(colourOf)] {
        setIconPixmap(label, icon, size, colourOf(KorvanThemeContext::of(&label)));
    };
    followKorvanTheme(label, paint);
    paint();
}

// Has the signature that the themed setters expect of colourOf, so it can be passed to them as it
// stands.
QColor buttonTextColour(const KorvanThemeContext &theme)
{
    return theme.theme().elevatedButton.foreground;
}

// The colour function is passed and not a colour, so the icon takes the foreground colour of the
// theme in force each time it is painted, and not only the one valid at this call.
void setButtonTextIcon(QAbstractButton &button, KorvanIcon icon)
{
    setThemedIcon(button, icon, buttonTextColour);
}

} // namespace korvan
