#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <functional>

class QAbstractButton;

namespace korvan {

// The line icons of the screens, drawn from small SVG outlines of our own so that no icon font is
// needed; each is painted in the colour asked for, which is how icons follow the theme.
enum class KorvanIcon {
    email,
    lock,
    lockReset,
    eye,
    eyeOff,
    dashboard,
    work,
    trackChanges,
    folderSpecial,
    settings,
    bolt,
    logout,
    menu,
    phone,
    phoneForwarded,
    whatsapp,
    check,
    warning,
    doubleArrowLeft,
    doubleArrowRight,
    add,
    save,
    edit,
    arrowBack,
    close,
    search,
    arrowDropDown,
    devices,
    chevronRight,
    expandMore,
    expandLess,
    star,
    starBorder,
    trash,
    store,
    people,
    handshake,
    info,
    systemUpdate,
    install,
    error,
    qrCodeScanner,
    hourglass,
    notifications,
    notificationsActive,
    notificationsOff,
    addAlert,
    business,
    group,
    person,
    darkMode,
    inventory,
    badge,
    storefront,
    photoCamera,
    calendar,
    calendarRange,
    print,
    shoppingCart,
    addShoppingCart,
    label,
    personAdd,
    send,
    localShipping,
    locationOn,
    receipt,
    pointOfSale,
    build,
    noteAdd,
    taskAlt,
    attachFile,
    refresh
};

[[nodiscard]] QPixmap korvanIconPixmap(KorvanIcon icon, int size, const QColor &colour);
[[nodiscard]] QIcon korvanIcon(KorvanIcon icon, const QColor &colour, int size = 24);

// An outline on the same 24 by 24 grid, "C" standing for the colour: how a feature draws icons of its own.
[[nodiscard]] QPixmap outlinePixmap(QString outline, int size, const QColor &colour);

class KorvanThemeContext;

// Gives the button the icon in the colour the theme in force picks, now and whenever that theme changes.
void setThemedIcon(QAbstractButton &button, KorvanIcon icon,
                   std::function<QColor(const KorvanThemeContext &)> colourOf);
// The colour the theme writes a filled push button's words in.
[[nodiscard]] QColor buttonTextColour(const KorvanThemeContext &theme);
// Gives a filled push button the icon in the colour of its words, as setThemedIcon does: an icon in a hue of
// its own is hard to see on the button's fill.
void setButtonTextIcon(QAbstractButton &button, KorvanIcon icon);

} // namespace korvan
