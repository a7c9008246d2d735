#pragma once

#include "features/master_data/staff/blocs/staff_state.h"

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace korvan {

class SessionCubit;
class StaffCubit;

// Whom the picker offers: the active members of the store loaded last, or of the whole company while
// no store's staff is loaded, in the list's order.
[[nodiscard]] std::vector<StaffMemberModel> staffSelectorMembers(const StaffState &state);

// "Chi sei?": a modal picker over the staff holder, following it while open; the member chosen, or
// none when it was closed without a choice.
[[nodiscard]] std::optional<StaffMemberModel> showStaffSelectorModal(QWidget *context,
                                                                     const std::shared_ptr<StaffCubit> &staff);

// What an editor opened for a new record is given as its route's extra: the member who acts, as
// `getStaffMember` answered.
struct NewRecordExtra
{
    StaffMemberModel createdBy;
};

// Who performs an action: on a single-user workstation the session's own member, without asking;
// otherwise whoever the picker returns. The caller goes on only with a member.
[[nodiscard]] std::optional<StaffMemberModel> getStaffMember(QWidget *context, const SessionCubit &session,
                                                             const std::shared_ptr<StaffCubit> &staff);

} // namespace korvan
