#pragma once

#include "features/company/models/company_model.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/master_data/store/models/store_model.h"

#include <supabase/auth.h>

#include <QString>

#include <optional>

namespace korvan {

enum class SessionStatus { initial, unauthenticated, onboardingRequired, authenticated, error };

// The first missing piece of an account; completed belongs to the onboarding flow.
enum class OnboardingStep { none, company, store, staff, completed };

// Who is working, for which company and in which store.
struct SessionState
{
    SessionStatus status = SessionStatus::initial;
    std::optional<supabase::User> user;
    std::optional<CompanyModel> company;
    std::optional<StoreModel> currentStore;
    std::optional<StaffMemberModel> currentStaffMember;
    OnboardingStep onboardingStep = OnboardingStep::none;
    bool isMobileDevice = false;
    bool isSingleUserMode = false;
    std::optional<QString> errorMessage;

    // An absent field keeps its value, so nothing can be cleared this way; signing out starts afresh.
    struct Changes
    {
        std::optional<SessionStatus> status;
        std::optional<supabase::User> user;
        std::optional<CompanyModel> company;
        std::optional<StoreModel> currentStore;
        std::optional<StaffMemberModel> currentStaffMember;
        std::optional<OnboardingStep> onboardingStep;
        std::optional<bool> isMobileDevice;
        std::optional<bool> isSingleUserMode;
        std::optional<QString> errorMessage;
    };

    [[nodiscard]] SessionState copyWith(Changes changes) const;
    [[nodiscard]] static SessionState signedOut() { return SessionState{.status = SessionStatus::unauthenticated}; }

    bool operator==(const SessionState &) const = default;
};

} // namespace korvan
