#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace korvan {

// The line icons of the screens, drawn from small SVG outlines of our own so that no icon font is
// needed; each is painted in the colour asked for, which is how icons follow the theme.
enum class KorvanIcon {
    email, lock, lockReset, eye, eyeOff, dashboard, work, trackChanges, folderSpecial, settings, bolt,
    logout, menu, phone, phoneForwarded, whatsapp, check, warning, doubleArrowLeft, doubleArrowRight,
    add, edit, arrowBack, close, search, arrowDropDown, devices,
    save, chevronRight, star, starBorder, trash, store, inventory, people, badge, storefront, handshake
};

[[nodiscard]] QPixmap korvanIconPixmap(KorvanIcon icon, int size, const QColor &colour);
[[nodiscard]] QIcon korvanIcon(KorvanIcon icon, const QColor &colour, int size = 24);

} // namespace korvan
