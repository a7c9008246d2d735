#pragma once

#include "features/master_data/staff/models/staff_member_model.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace korvan {

// Where each piece of a member's card stands in a card drawn at the origin, `width` wide: the card's own
// margin and border around it, the avatar, the name (wrapped) with the inactive badge at its right, the
// e-mail on one line cut with "…", the phone or "Nessun telefono", the job title (wrapped), and the menu
// button for a user who may manage staff. Empty rectangles for the pieces the member has not.
struct StaffCardLayout
{
    int height = 0;
    QRect frame; // the card's face inside its margin, where the background and the border are drawn
    QRect avatar;
    QRect name;
    QRect badge;
    QRect email;
    QRect phone;
    QRect jobTitle;
    QRect menu;
    QString shownEmail; // the e-mail as it fits
    QString phoneText;
    QString jobTitleText;
    QFont nameFont;
    QFont badgeFont;
};

// What lays a card out beside the member: the list's font, the card's margin round its face, and the size
// of the menu button (none for a user who may not manage staff).
struct StaffCardMetrics
{
    QFont font;
    int cardMargin = 0;
    std::optional<QSize> menuButton;
};

[[nodiscard]] StaffCardLayout layOutStaffCard(const StaffMemberModel &member, int width,
                                              const StaffCardMetrics &metrics);

inline const QString kInactiveBadgeText = QStringLiteral("DISATTIVATO");

} // namespace korvan
