/*
 * Fills a popup menu with the entries that suit a member's e-mail, joining and activation, and
 * leaves showing it to the caller.
 */
#include "features/master_data/staff/ui/staff_card_menu.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"

#include <QMenu>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QMenu *staffCardMenu(const StaffMemberModel &member, QWidget *parent)
{
    // Each call makes a new menu owned by the parent, so it stays until the parent goes or the
    // caller deletes it.
    auto *menu = new QMenu(parent);
    menu->setObjectName(u"staffCardMenu"_s);
    const QColor iconColour = KorvanThemeContext::of(parent).secondaryText();
    // With a missing or blank address there is no "invite_reset" action, so a caller that looks it
    // up by name must expect none.
    if (!member.email.value_or(QString()).trimmed().isEmpty()) {
        QAction *invite = member.hasJoined
                              ? menu->addAction(korvanIcon(KorvanIcon::lock, iconColour), u"Reset Password"_s)
                              : menu->addAction(korvanIcon(KorvanIcon::send, iconColour), u"Re-invia Invito"_s);
        invite->setObjectName(u"invite_reset"_s);
    }
    QAction *toggle = member.isActive
                          ? menu->addAction(korvanIcon(KorvanIcon::warning, kDeactivateRed), u"Disattiva Addetto"_s)
                          : menu->addAction(korvanIcon(KorvanIcon::check, kReactivateGreen), u"Riattiva Addetto"_s);
    toggle->setObjectName(u"toggle_active"_s);
    return menu;
}

} // namespace korvan
