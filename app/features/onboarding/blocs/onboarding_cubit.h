#pragma once

#include "core/blocs/cubit.h"
#include "features/company/models/company_model.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/master_data/store/models/store_model.h"
#include "features/onboarding/blocs/onboarding_state.h"
#include "features/onboarding/data/session_repositories.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvan {

class SessionCubit;

// Walks a new account through its company, its first store and the user's own staff profile, then
// reloads the session, which then finds everything in place.
class OnboardingCubit final : public Cubit<OnboardingState>
{
    Q_OBJECT
public:
    OnboardingCubit(std::shared_ptr<SessionCubit> sessionCubit, SessionRepositories repositories,
                    QObject *parent = nullptr);

    QCoro::Task<> saveCompany(QString name);
    QCoro::Task<> saveStore(StoreModel store);
    QCoro::Task<> saveStaff(StaffMemberModel member);

    [[nodiscard]] const std::shared_ptr<SessionCubit> &session() const { return m_session; }

private:
    [[nodiscard]] bool hasCompany() const;

    std::shared_ptr<SessionCubit> m_session;
    SessionRepositories m_repositories;
};

// The company record of the first page: the name and the owner, every legal field empty.
[[nodiscard]] CompanyModel onboardingCompany(const QString &name, const QString &ownerId);

} // namespace korvan
