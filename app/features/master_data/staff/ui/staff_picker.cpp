/*
 * Answers who performs an action: the session's own member in single-user mode, otherwise the
 * member chosen in a modal picker, with none when neither yields one.
 */
#include "features/master_data/staff/ui/staff_picker.h"

#include "core/blocs/session/session_cubit.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/ui/staff_selector_modal.h"

#include <algorithm>
#include <iterator>

namespace korvan {

std::vector<StaffMemberModel> staffSelectorMembers(const StaffState &state)
{
    // The test is on the unfiltered list: a store with two members, both inactive, gives an empty
    // result and not the whole company.
    const std::vector<StaffMemberModel> &source = state.storeStaff.empty() ? state.allStaff : state.storeStaff;
    std::vector<StaffMemberModel> active;
    std::copy_if(source.begin(), source.end(), std::back_inserter(active),
                 [](const StaffMemberModel &member) { return member.isActive; });
    return active;
}

std::optional<StaffMemberModel> showStaffSelectorModal(QWidget *context, const std::shared_ptr<StaffCubit> &staff)
{
    OwnedDialog<StaffSelectorModal> modal(staff, context);
    if (!modal.run())
        return std::nullopt;
    return modal->chosen();
}

std::optional<StaffMemberModel> getStaffMember(QWidget *context, const SessionCubit &session,
                                               const std::shared_ptr<StaffCubit> &staff)
{
    // This can still be none: a single-user session without a current member does not fall back to
    // the picker.
    if (session.state().isSingleUserMode)
        return session.state().currentStaffMember;
    return showStaffSelectorModal(context, staff);
}

} // namespace korvan
