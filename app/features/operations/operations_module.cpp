#include "features/operations/operations_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "core/time/clock.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/operations/blocs/operation_list_cubit.h"
#include "features/operations/data/operations_repository.h"
#include "features/operations/ui/operation_filter_sheet.h"
#include "features/operations/ui/operation_list_screen.h"

#include <supabase/client.h>

#include <QPointer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

QMap<QString, QString> queryMap(const QUrlQuery &query)
{
    QMap<QString, QString> map;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        map.insert(key, value);
    return map;
}

RoutePage operationListPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    const OperationFilterParams *given = std::any_cast<OperationFilterParams>(&state.extra);
    const OperationFilterParams filters =
        given ? *given : OperationFilterParams::fromQueryParams(queryMap(state.queryParameters));
    const OperationListScreen::Actions actions{
        .openOperation =
            [&router](const OperationModel &operation) {
                router.pushNamed(u"operation-form"_s, {{u"id"_s, operation.id.value_or(u"new"_s)}}, {},
                                 RouteExtra(operation));
            },
        .newOperation =
            [&router](QWidget *page) {
                const QPointer<QWidget> shown(page);
                const std::optional<StaffMemberModel> member =
                    getStaffMember(page, *router.session(), sl().get<StaffCubit>());
                if (!member || !shown || !shown->isVisible())
                    return;
                router.pushNamed(u"operation-form"_s, {{u"id"_s, u"new"_s}}, {}, RouteExtra(NewRecordExtra{*member}));
            },
        .showFilters =
            [](QWidget *page, const OperationFilterParams &current, OperationFilterSheet::Apply apply,
               OperationFilterSheet::Reset reset) {
                OperationFilterSheet::show(page, current, OperationFilterSheet::Staff::of(sl().get<StaffCubit>()),
                                           Clock::system(), std::move(apply), std::move(reset));
            },
    };
    auto *screen = new OperationListScreen(sl().get<OperationListCubit>(),
                                           filters.isEmpty() ? std::nullopt : std::optional(filters), Clock::system(),
                                           actions, parent);
    return RoutePage{.widget = screen};
}

} // namespace

FeatureModule operationsModule()
{
    return {
        .name = u"operations"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                registry.registerLazySingleton<OperationsRepository>(
                    [] { return std::make_shared<OperationsRepository>(sl().get<supabase::Client>()); });
                // One list for the whole run: its page and filters wait for the user's return.
                registry.registerLazySingleton<OperationListCubit>([] {
                    auto list = std::make_shared<OperationListCubit>(
                        OperationListCubit::over(sl().get<OperationsRepository>(), sessionCompanyId));
                    OperationListCubit *holder = list.get();
                    SessionCubit *session = sl().get<SessionCubit>().get();
                    QObject::connect(session, &StateHolder::changed, holder, [holder, session] {
                        if (session->state().status != SessionStatus::authenticated)
                            holder->forget();
                    });
                    return list;
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) {
                providers.provide<OperationListCubit>([] { return sl().get<OperationListCubit>(); });
            },
        .routes = {{u"/operations"_s, u"operations"_s, true, operationListPage}},
        .menuEntries = {{.label = u"Operazioni"_s, .routeName = u"operations"_s, .path = u"/operations"_s,
                         .group = MenuGroup::operations, .position = 10}},
    };
}

} // namespace korvan
