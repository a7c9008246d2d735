#pragma once

#include "features/master_data/staff/models/staff_member_model.h"

#include <QAbstractButton>

namespace korvan {

// One member offered by "Chi sei?": a card of a fixed width with the member's initial on a round avatar
// and the name in bold under it, cut with an ellipsis when too long (the tooltip holds it whole).
class StaffSelectorCard final : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 100;
    static constexpr int kAvatarSize = 48;

    explicit StaffSelectorCard(StaffMemberModel member, QWidget *parent = nullptr);

    [[nodiscard]] const StaffMemberModel &member() const { return m_member; }
    // Where the avatar is drawn, in the card's own coordinates.
    [[nodiscard]] QRect avatarRect() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont nameFont() const;

    StaffMemberModel m_member;
};

} // namespace korvan
