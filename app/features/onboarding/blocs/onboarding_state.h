#pragma once

#include "core/blocs/session/session_state.h"

#include <QString>

#include <optional>

namespace korvan {

// Where the onboarding pages stand. copyWith always sets isLoading and replaces the error, so a
// copy without an error clears it.
struct OnboardingState
{
    OnboardingStep step = OnboardingStep::company;
    bool isLoading = false;
    std::optional<QString> error;
    std::optional<QString> companyId;
    std::optional<QString> storeId;

    struct Changes
    {
        bool isLoading = false;
        std::optional<OnboardingStep> step;
        std::optional<QString> error;
        std::optional<QString> companyId;
        std::optional<QString> storeId;
    };
    [[nodiscard]] OnboardingState copyWith(Changes changes) const
    {
        return {changes.step.value_or(step), changes.isLoading, std::move(changes.error),
                changes.companyId ? changes.companyId : companyId, changes.storeId ? changes.storeId : storeId};
    }
    bool operator==(const OnboardingState &) const = default;
};

// The pager's page for a step: company 0, store 1, staff 2, anything else 0.
[[nodiscard]] int onboardingPageOf(OnboardingStep step);

} // namespace korvan
