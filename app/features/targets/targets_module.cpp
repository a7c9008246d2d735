/*
 * Connects the targets feature to the application: it registers the services, ties routes to page
 * builders and offers factories for the dashboard's cubit and card. A page builder makes a cubit
 * over services from the locator, gives the screen callbacks that navigate, and starts the first
 * load. A target travels from page to page in the route's extra value, which the detail and form
 * pages read back by type. The services must be registered before any page or dashboard cubit is
 * built, as these fetch them through sl().
 */
#include "features/targets/targets_module.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/time/clock.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/staff/staff.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/operations/data/operations_repository.h"
#include "features/operations/models/operation_filter_params.h"
#include "features/targets/blocs/dashboard_target_progress_cubit.h"
#include "features/targets/blocs/target_detail_cubit.h"
#include "features/targets/blocs/target_form_cubit.h"
#include "features/targets/blocs/target_list_cubit.h"
#include "features/targets/data/targets_repository.h"
#include "features/targets/services/target_progress_service.h"
#include "features/targets/ui/dashboard_target_hero_card.h"
#include "features/targets/ui/target_detail_screen.h"
#include "features/targets/ui/target_form_screen.h"
#include "features/targets/ui/target_list_screen.h"

#include <supabase/client.h>

#include <QTimer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Serves both the detail screen's back action and the callback given to the form. When pop returns
// false the list is opened, so the user is not left on the page.
void goBackOrToList(AppRouter &router)
{
    if (!router.pop())
        router.go(u"/targets"_s);
}

// The operation list filtered to one category of the target, of one member or of the whole store.
void openCategoryOperations(AppRouter &router, const TargetModel &target, const CategoryProgress &category,
                            const std::optional<QString> &staffId, const std::optional<QString> &staffName)
{
    // The filter takes the target's own start, end and store, the same values that bound the
    // progress read, so the list covers the period the figures were counted over.
    router.pushNamed(u"operations"_s, {}, {},
                     RouteExtra(OperationFilterParams::fromTargetCategory(category.key, category.label, staffId,
                                                                          DateTimeRange{target.startDay, target.endDay},
                                                                          target.storeId, staffName)));
}

RoutePage targetListPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    // sessionCompanyId is handed over as a function, not called here, so the company is not fixed
    // at the moment the page is built.
    auto cubit = std::make_shared<TargetListCubit>(
        TargetListSources::over(sessionCompanyId, sl().get<TargetsRepository>(), sl().get<OperationsRepository>(),
                                sl().get<TargetProgressService>()),
        Clock::system());
    // The callbacks hold the router by reference, so it must outlive the screen. newTarget pushes
    // the form without an extra value, which is how the form tells a new target from an edited
    // one.
    const TargetListScreen::Actions actions{
        .newTarget = [&router] { router.pushNamed(u"target-form"_s); },
        .editTarget =
            [&router](const TargetModel &target) { router.pushNamed(u"target-form"_s, {}, {}, RouteExtra(target)); },
        .openTarget =
            [&router](const TargetModel &target) { router.pushNamed(u"target-detail"_s, {}, {}, RouteExtra(target)); },
    };
    auto *screen = new TargetListScreen(cubit, sl().get<StoreCubit>(), actions, parent);
    // After the first frame, limited to the session's store when there is one.
    QTimer::singleShot(0, screen, [cubit] {
        // The screen is the timer's context object, so nothing is loaded if it is destroyed before
        // the timer fires; the captured pointer keeps the cubit alive until then. The store is
        // looked up at that moment, and an empty id is passed on as no store, so it does not
        // become a filter.
        const std::optional<QString> storeId = sessionStoreId();
        launch(cubit->loadTargets(storeId && !storeId->isEmpty() ? storeId : std::nullopt));
    });
    return RoutePage{.widget = screen, .holders = {cubit}};
}

RoutePage targetDetailPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    // Given a pointer, any_cast answers null for an empty value or one of another type, where the
    // form on a reference would throw.
    const TargetModel *given = std::any_cast<TargetModel>(&state.extra);
    if (!given) {
        // Opened by its address alone: no target to show, so the list instead.
        QTimer::singleShot(0, &router, [&router] { router.go(u"/targets"_s); });
        // The change of route waits in the event loop until this builder has returned; the blank
        // widget gives the router a valid page in the meantime.
        return RoutePage{.widget = new QWidget(parent)};
    }
    auto cubit = std::make_shared<TargetDetailCubit>(TargetDetailSources::over(sl().get<TargetsRepository>(),
                                                                               sl().get<OperationsRepository>(),
                                                                               sl().get<TargetProgressService>()),
                                                     Clock::system(), *given);
    const TargetDetailScreen::Actions actions{
        .back = [&router] { goBackOrToList(router); },
        .edit =
            [&router](const TargetModel &target) { router.pushNamed(u"target-form"_s, {}, {}, RouteExtra(target)); },
        .openOperations =
            [&router](const TargetModel &target, const CategoryProgress &category, std::optional<QString> staffId,
                      std::optional<QString> staffName) {
                // Passes on the member chosen on the screen; without a staffId the list covers the
                // whole store.
                openCategoryOperations(router, target, category, staffId, staffName);
            },
    };
    auto *screen = new TargetDetailScreen(cubit, actions, parent);
    launch(cubit->init());
    return RoutePage{.widget = screen, .holders = {cubit}};
}

RoutePage targetFormPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    // A null here is a normal case, unlike on the detail page: it means that a new target is being
    // entered.
    const TargetModel *given = std::any_cast<TargetModel>(&state.extra);
    auto cubit = std::make_shared<TargetFormCubit>(
        TargetFormSources::over(sl().get<TargetsRepository>(), sl().get<StaffRepository>(), sl().get<StaffCubit>()),
        Clock::system());
    auto *screen = new TargetFormScreen(
        cubit, sl().get<StoreCubit>(), [&router] { goBackOrToList(router); }, parent);
    // Absent session ids become empty texts, so the form's cubit has to cope with both being
    // empty. A given target is copied into the optional, which leaves the load independent of the
    // route state's lifetime.
    launch(cubit->init(sessionCompanyId().value_or(QString()), sessionStoreId().value_or(QString()),
                       given ? std::optional(*given) : std::nullopt));
    return RoutePage{.widget = screen, .holders = {cubit}};
}

} // namespace

std::shared_ptr<DashboardTargetProgressCubit> makeDashboardTargetProgressCubit(std::optional<QString> companyId,
                                                                               std::optional<QString> staffId,
                                                                               std::optional<QString> storeId)
{
    // The ids come from the caller and are moved into the cubit, so the dashboard decides whose
    // progress is shown; the session is not asked here.
    return std::make_shared<DashboardTargetProgressCubit>(
        DashboardTargetSources::over(sl().get<TargetsRepository>(), sl().get<OperationsRepository>(),
                                     sl().get<TargetProgressService>()),
        Clock::system(), std::move(companyId), std::move(staffId), std::move(storeId));
}

DashboardTargetHeroCard *
makeDashboardTargetHeroCard(AppRouter &router, std::shared_ptr<DashboardTargetProgressCubit> cubit, QWidget *parent)
{
    const DashboardTargetHeroCard::Actions actions{
        .openDetail =
            [&router](const TargetModel &target) { router.pushNamed(u"target-detail"_s, {}, {}, RouteExtra(target)); },
        .openList = [&router] { router.pushNamed(u"targets"_s); },
        .openOperations =
            [&router](const TargetModel &target, const CategoryProgress &category, std::optional<QString> staffId) {
                // The card's action supplies an id but no name, so the filter gets no staff name
                // even when it is limited to one member.
                openCategoryOperations(router, target, category, staffId, std::nullopt);
            },
    };
    // The card shares a cubit made elsewhere and starts no load itself, so the caller has to set
    // the loading going. With a parent given, Qt deletes the card along with it.
    return new DashboardTargetHeroCard(std::move(cubit), router.session(), Clock::system(), actions, parent);
}

FeatureModule targetsModule()
{
    // The route names are the ones the pushNamed calls above use, and "/targets" is also the path
    // passed to go, so a rename has to be made in both places. The menu entry repeats the name and
    // path of the list route and must follow it.
    return {
        .name = u"targets"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // The factory runs on first use and only then asks for the client, so the client
                // may be registered after this module as long as it is there by that time. The
                // company is again passed as a function, so this long-lived object is not tied to
                // the session it was created in.
                registry.registerLazySingleton<TargetsRepository>(
                    [] { return std::make_shared<TargetsRepository>(sl().get<supabase::Client>(), sessionCompanyId); });
                // Registered as a singleton, so the list, detail and dashboard cubits share one
                // instance. That works because the service keeps only its client and clock and no
                // result between calls.
                registry.registerLazySingleton<TargetProgressService>([] {
                    return std::make_shared<TargetProgressService>(sl().get<supabase::Client>(), Clock::system());
                });
            },
        .routes = {{u"/targets"_s, u"targets"_s, true, targetListPage},
                   {u"/targets/detail"_s, u"target-detail"_s, false, targetDetailPage},
                   {u"/targets/form"_s, u"target-form"_s, false, targetFormPage}},
        .menuEntries = {{.label = u"Obiettivi"_s,
                         .routeName = u"targets"_s,
                         .path = u"/targets"_s,
                         .position = 30,
                         .icon = KorvanIcon::trackChanges}},
    };
}

} // namespace korvan
