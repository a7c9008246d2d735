#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPixmap>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace korvan {

Q_NAMESPACE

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

    // The sales categories (the line types and the quotas of a target), and the empty staff list.
    simCard,
    plug,
    linkedRings,
    router,
    directionsCar,
    tv,
    trendingUp,
    phoneCallback,
    moreHoriz,
    groupOff,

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
    refresh,
    pictureAsPdf,
    upload,
    deleteForever,
    euro,
    contentCopy,
    playArrow,
    history,
    engineering,
    addBusiness,
    notes,
    tune,
    selectAll,
    deselect,
    pushPin,
    pushPinOutline,
    stickyNote,
    schedule,
    barChart,
    groupAdd,
    eventRepeat,
    assignment,

    // The operations' own: the autosave's clouds, the editor's cards, the lines' sub-types, the period "Sempre".
    cloudOff,
    cloudDone,
    designServices,
    tag,
    football,
    movie,
    musicNote,
    flame,
    allInclusive,

    // The note editor's export mark.
    share,
    // A target's active categories and a month without a target.
    flag,

    // The customer's e-mail field, and a notice that went out by mail or by chat.
    atSign,
    markEmailRead,
    markChatRead,
    // The quota editor's categories the line types draw otherwise.
    merge,
    toolCase,
    creditCard,
    flash
};
Q_ENUM_NS(KorvanIcon)

[[nodiscard]] QPixmap korvanIconPixmap(KorvanIcon icon, int size, const QColor &colour);
// The icon knows its glyph (korvanIconOf), so what a button shows can be asked of the button itself.
[[nodiscard]] QIcon korvanIcon(KorvanIcon icon, const QColor &colour, int size = 24);
// The glyph of the set an icon shows; none for an icon drawn otherwise (or none at all).
[[nodiscard]] std::optional<KorvanIcon> korvanIconOf(const QIcon &icon);
// Shows the glyph in the label and records which one it is (korvanIconOf), as korvanIcon does for a button.
void setIconPixmap(QLabel &label, KorvanIcon icon, int size, const QColor &colour);
// The same for a picture built around the glyph (on a badge, for one).
void setIconPixmap(QLabel &label, KorvanIcon icon, const QPixmap &drawn);
[[nodiscard]] std::optional<KorvanIcon> korvanIconOf(const QLabel &label);

// An outline on the same 24 by 24 grid, "C" standing for the colour: how a feature draws icons of its own.
[[nodiscard]] QPixmap outlinePixmap(QString outline, int size, const QColor &colour);

class KorvanThemeContext;

// Gives the button the icon in the colour the theme in force picks, now and whenever that theme changes.
void setThemedIcon(QAbstractButton &button, KorvanIcon icon,
                   std::function<QColor(const KorvanThemeContext &)> colourOf);
// Shows the glyph in the label in the colour the theme in force picks, now and whenever that theme changes.
void setThemedIconPixmap(QLabel &label, KorvanIcon icon, int size,
                         std::function<QColor(const KorvanThemeContext &)> colourOf);
// The colour the theme writes a filled push button's words in.
[[nodiscard]] QColor buttonTextColour(const KorvanThemeContext &theme);
// Gives a filled push button the icon in the colour of its words, as setThemedIcon does: an icon in a hue of
// its own is hard to see on the button's fill.
void setButtonTextIcon(QAbstractButton &button, KorvanIcon icon);

} // namespace korvan
