#pragma once

#include "features/master_data/staff/models/staff_member_model.h"

#include <QColor>
#include <QFrame>

class QToolButton;

namespace korvan {

// The colours of the activation entries, the inactive badge and border, and the reactivation question.
inline const QColor kReactivateGreen(0xFF2E7D32);
inline const QColor kDeactivateRed(0xFFD32F2F);

// One member of the register: initial, name, contacts and job title; an inactive member is dimmed with
// a red border and the badge "DISATTIVATO". Only a user who may manage staff gets the menu and can
// open the card.
class StaffCard final : public QFrame
{
    Q_OBJECT
public:
    StaffCard(const StaffMemberModel &member, bool canManage, QWidget *parent = nullptr);

    [[nodiscard]] const StaffMemberModel &member() const { return m_member; }
    // None for a user who may not manage staff.
    [[nodiscard]] QToolButton *menuButton() const { return m_menuButton; }

Q_SIGNALS:
    void openRequested();
    // "invite_reset": a new invitation or a password link, as the member has joined or not.
    void inviteOrResetRequested();
    void toggleActiveRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildMenu();

    StaffMemberModel m_member;
    bool m_canManage = false;
    QToolButton *m_menuButton = nullptr;
};

} // namespace korvan
