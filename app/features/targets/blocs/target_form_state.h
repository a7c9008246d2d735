#pragma once

#include "features/master_data/staff/models/staff_member_model.h"
#include "features/targets/models/target_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

enum class TargetFormStatus { initial, loading, ready, saving, success, failure };

// The target editor's content: the store target as edited, one share per active member of its store in
// the staff's order, and that staff as loaded.
struct TargetFormState
{
    TargetModel target;
    std::vector<IndividualTargetModel> individualTargets;
    std::vector<StaffMemberModel> storeStaff;
    TargetFormStatus status = TargetFormStatus::initial;
    std::optional<QString> errorMessage;
    bool isEditing = false;

    // Every new state drops the previous message unless it carries its own: a text is shown once.
    [[nodiscard]] TargetFormState next(std::optional<TargetFormStatus> nextStatus = {},
                                       std::optional<QString> message = {}) const
    {
        TargetFormState copy = *this;
        copy.status = nextStatus.value_or(status);
        copy.errorMessage = std::move(message);
        return copy;
    }

    bool operator==(const TargetFormState &) const = default;
};

} // namespace korvan
