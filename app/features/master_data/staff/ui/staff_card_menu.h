#pragma once

#include "features/master_data/staff/models/staff_member_model.h"

#include <QColor>

class QMenu;
class QWidget;

namespace korvan {

// The colours of the activation entries, the inactive badge and border, and the reactivation question.
inline const QColor kReactivateGreen(0xFF2E7D32);
inline const QColor kDeactivateRed(0xFFD32F2F);

// The menu of a member's card: with an e-mail, "Reset Password" for a member who has joined or "Re-invia
// Invito" for one who has not (the action named "invite_reset"); then the activation switch
// ("toggle_active"). The caller connects the actions.
[[nodiscard]] QMenu *staffCardMenu(const StaffMemberModel &member, QWidget *parent);

} // namespace korvan
