/*
 * Takes a new user through the company, store and staff steps, keeping the step and the ids
 * obtained so far in its state. Each save emits a loading state, waits for the repositories, and
 * then emits the next step or an error text. The order matters: store and staff need the company
 * id in the state, and saveStore makes the new store the session's current one, which the staff
 * step uses for linking. Company and staff are looked up before being created, so those steps can
 * be repeated.
 */
#include "features/onboarding/blocs/onboarding_cubit.h"

#include "core/blocs/session/session_cubit.h"
#include "core/data/app_exception.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

int onboardingPageOf(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::store:
        return 1;
    case OnboardingStep::staff:
        return 2;
    // Every step without a page of its own lands on the first page, completed included.
    default:
        return 0;
    }
}

CompanyModel onboardingCompany(const QString &name, const QString &ownerId)
{
    CompanyModel company;
    company.name = name;
    company.userId = ownerId;
    company.phone.reset();
    company.email.reset();
    return company;
}

namespace {

// Starts from what the session already knows, so a user who stopped after the company step goes on
// with its id. Ids that are not known stay unset.
OnboardingState initialState(const SessionState &session)
{
    return {.step = session.onboardingStep,
            .companyId = session.company ? session.company->id : std::nullopt,
            .storeId = session.currentStore ? session.currentStore->id : std::nullopt};
}

// The user's company may already exist from an attempt whose answer never arrived: an owner has one
// company, so the retry goes on with it instead of being refused as a duplicate.
QCoro::Task<CompanyModel> createOrReuseCompany(std::shared_ptr<CompanyRepository> repository, CompanyModel company)
{
    const std::optional<CompanyModel> existing = co_await repository->getCompanyByOwnerId(company.userId);
    if (existing)
        co_return *existing;
    co_return co_await repository->createCompany(company);
}

// A profile of the user may already exist from an attempt whose store link failed: a second row
// for the same user would make every later session load fail, so the first one is completed instead.
// It works on its own references: the holder may be gone when an answer comes back.
QCoro::Task<StaffMemberModel> createOrReuseStaff(std::shared_ptr<StaffRepository> repository,
                                                 std::shared_ptr<SessionCubit> session, StaffMemberModel member)
{
    const std::optional<StaffMemberModel> existing = co_await repository->getStaffMemberByUserId(member.userId);
    if (!existing)
        co_return co_await repository->createStaffMember(member);
    // Read after the wait, so it is the store current at this moment.
    const std::optional<StoreModel> current = session->state().currentStore;
    // Skips the call when the profile already lists the store, so a repeated attempt does not link
    // it twice.
    if (current && current->id && existing->id && !existing->assignedStoreIds.contains(*current->id))
        co_await repository->assignStaffToStore(*existing->id, *current->id);
    // The returned copy lists the current store too, so saveStaff sees it as linked and makes no
    // second link.
    StaffMemberModel linked = *existing;
    if (current && current->id && !linked.assignedStoreIds.contains(*current->id))
        linked.assignedStoreIds.append(*current->id);
    co_return linked;
}

} // namespace

// The base is initialised before the members, so the state is read from sessionCubit before the
// pointer is moved into m_session.
OnboardingCubit::OnboardingCubit(std::shared_ptr<SessionCubit> sessionCubit, SessionRepositories repositories,
                                 QObject *parent)
    : Cubit<OnboardingState>(initialState(sessionCubit->state()), parent),
      m_session(std::move(sessionCubit)),
      m_repositories(std::move(repositories))
{
}

// An id that is present but empty counts as no company.
bool OnboardingCubit::hasCompany() const
{
    return state().companyId && !state().companyId->isEmpty();
}

QCoro::Task<> OnboardingCubit::saveCompany(QString name)
{
    emitState(state().copyWith({.isLoading = true}));
    try {
        const std::optional<supabase::User> &user = m_session->state().user;
        const QString ownerId = user ? user->id : QString();
        const CompanyModel stored =
            co_await createOrReuseCompany(m_repositories.companies, onboardingCompany(name, ownerId));
        emitState(state().copyWith({.step = OnboardingStep::store, .companyId = stored.id}));
    } catch (const std::exception &error) {
        emitState(state().copyWith({.error = u"Errore salvataggio azienda: "_s + errorText(error)}));
    }
}

QCoro::Task<> OnboardingCubit::saveStore(StoreModel store)
{
    // Without a company nothing is emitted: the state, and with it the page, stays as it is.
    if (!hasCompany())
        co_return;
    emitState(state().copyWith({.isLoading = true}));
    try {
        // Replaces whatever company the caller put in the store.
        store.companyId = *state().companyId;
        const StoreModel stored = co_await m_repositories.stores->createStore(store);
        // Before the step changes, so the staff step finds the new store as the session's current
        // one.
        m_session->changeStore(stored);
        emitState(state().copyWith({.step = OnboardingStep::staff, .storeId = stored.id}));
    } catch (const std::exception &error) {
        emitState(state().copyWith({.error = u"Errore salvataggio store: "_s + errorText(error)}));
    }
}

QCoro::Task<> OnboardingCubit::saveStaff(StaffMemberModel member)
{
    if (!hasCompany())
        co_return;
    emitState(state().copyWith({.isLoading = true}));
    try {
        const std::optional<supabase::User> &user = m_session->state().user;
        if (!user)
            throw AppException(u"Nessun utente collegato alla sessione"_s);
        // Company, user and role are set here regardless of what the form supplied: whoever
        // completes the onboarding becomes admin of their own company.
        member.companyId = *state().companyId;
        member.userId = user->id;
        member.systemRole = SystemRole::admin;
        const StaffMemberModel stored = co_await createOrReuseStaff(m_repositories.staff, m_session, member);
        const std::optional<QString> storeId = state().storeId;
        const std::optional<StoreModel> &current = m_session->state().currentStore;
        const bool linkedAlready = stored.assignedStoreIds.contains(storeId.value_or(QString()));
        // Links here only when the session's current store is another one or none. With storeId s2
        // and current store s1 the link is made, unless the profile already lists s2; with s2
        // current it is skipped.
        if (storeId && stored.id && (!current || current->id != storeId) && !linkedAlready) {
            co_await m_repositories.staff->assignStaffToStore(*stored.id, *storeId);
        }
        // Emitted before the session is reloaded, so a failure of the reload still ends in the
        // handler below and adds an error after the completed step.
        emitState(state().copyWith({.step = OnboardingStep::completed}));
        co_await m_session->initializeSession();
    } catch (const std::exception &error) {
        emitState(state().copyWith({.error = u"Errore creazione profilo: "_s + errorText(error)}));
    }
}

} // namespace korvan
