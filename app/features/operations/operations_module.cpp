/*
 * Plugs the operations feature into the application: its services, its two routes and its menu
 * entry. The list route builds its screen on the one shared list cubit, while the editor route
 * makes a fresh form, lines and files holder for each opening and returns them with the page.
 * Records, filters and the chosen staff member travel between the pages as the route's typed
 * extra; the path and query serve when no extra of the expected type is there. The shared list is
 * told to forget its content whenever the session is no longer authenticated.
 */
#include "features/operations/operations_module.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/config/public_address.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/root/root_providers.h"
#include "core/time/clock.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "features/attachments/attachments.h"
#include "features/attachments/attachments_module.h"
#include "features/customers/customer_section.h"
#include "features/master_data/products/model_section.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/staff/staff.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/blocs/operation_form_cubit.h"
#include "features/operations/blocs/operation_list_cubit.h"
#include "features/operations/data/operations_repository.h"
#include "features/operations/ui/financing_qr_dialog.h"
#include "features/operations/ui/operation_filter_sheet.h"
#include "features/operations/ui/operation_form_screen.h"
#include "features/operations/ui/operation_list_screen.h"

#include <supabase/client.h>

#include <QPointer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Flattens the query to one value per key: insert replaces, so in "a=1&a=2" the last value, 2, is
// the one kept. Keys and values are percent-decoded here, before the filters read them.
QMap<QString, QString> queryMap(const QUrlQuery &query)
{
    QMap<QString, QString> map;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        map.insert(key, value);
    return map;
}

RoutePage operationListPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    // The cast gives null unless the extra holds exactly this type, so a plain link falls through
    // to its query. When both are present the extra wins and the query is not read at all.
    const OperationFilterParams *given = std::any_cast<OperationFilterParams>(&state.extra);
    const OperationFilterParams filters =
        given ? *given : OperationFilterParams::fromQueryParams(queryMap(state.queryParameters));
    const OperationListScreen::Actions actions{
        .openOperation =
            [&router](const OperationModel &operation) {
                // The whole record goes along with its id, so that the editor can start from it
                // without reading it again. A record without an id opens under "new".
                router.pushNamed(u"operation-form"_s, {{u"id"_s, operation.id.value_or(u"new"_s)}}, {},
                                 RouteExtra(operation));
            },
        .newOperation =
            [&router](QWidget *page) {
                // The page may be destroyed or hidden by the time a staff member has been chosen.
                // The guarded pointer turns null in the first case and the visibility test covers
                // the second; in both nothing is opened.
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
    // Empty filters are passed as none, so the screen can tell a visit that asks for a certain
    // selection from one that asks for nothing, such as the menu's.
    auto *screen = new OperationListScreen(sl().get<OperationListCubit>(),
                                           filters.isEmpty() ? std::nullopt : std::optional(filters), Clock::system(),
                                           actions, parent);
    return RoutePage{.widget = screen};
}

// The editor serves new and existing operations on this one path: the id is the record's own, or
// the word "new".
const QString kFormPath = u"/operations/form/:id"_s;

// The catalogues the editor's pickers show, loaded anew each time the editor opens.
void startEditorLoads(const std::optional<StoreModel> &store)
{
    reloadPickerCustomers();
    const std::shared_ptr<ProviderListCubit> providers = sl().get<ProviderListCubit>();
    // Providers are loaded for a store, so without a current store, or with one that has no id,
    // this load is left out.
    if (store && store->id)
        launch(providers->loadProviders(*store->id));
    const std::shared_ptr<ProductsCubit> products = sl().get<ProductsCubit>();
    // The brands are requested only once the models' load has finished. The lambda holds the cubit
    // by shared pointer, which keeps it alive until then.
    QCoro::connect(products->loadModels(), products.get(), [products] { launch(products->loadBrands()); });
}

// Sorts out what the route brought (a full record, a narrowed one, a creator or just an id) and
// builds the editor's holders from it. Only a full record fills the form and the lines at once;
// otherwise they start without one and the screen receives the id alone.
RoutePage operationFormPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    const std::shared_ptr<SessionCubit> session = router.session();
    const OperationModel *passed = std::any_cast<OperationModel>(&state.extra);
    // A record that carries only the lines a filter matched would have the editor's saves remove the others:
    // the editor reads the whole operation by its id instead.
    const OperationModel *given = passed && !passed->linesNarrowed ? passed : nullptr;
    const NewRecordExtra *creator = std::any_cast<NewRecordExtra>(&state.extra);
    // The id is taken from the passed record even when its lines are narrowed and the record
    // itself is set aside: it is what the editor needs to read the operation whole.
    const std::optional<QString> id = resolveRouteId(state, passed ? passed->id : std::nullopt);
    // A new operation belongs to the member chosen on the list page; without such a choice the
    // session's current member stands in.
    const std::optional<StaffMemberModel> createdBy =
        creator ? std::optional(creator->createdBy) : session->state().currentStaffMember;
    const std::optional<OperationModel> operation = given ? std::optional(*given) : std::nullopt;

    auto form = std::make_shared<OperationFormCubit>(
        OperationFormSources::over(sl().get<OperationsRepository>(), session), createdBy, operation);
    auto lines =
        std::make_shared<OperationDetailsListCubit>(operation ? operation->details : QList<OperationDetailModel>());
    auto files = makeAttachmentsBloc(id, AttachmentParentType::operation);
    startEditorLoads(session->state().currentStore);

    // The close action below is kept by the screen and may run late, so it watches the router
    // instead of holding a bare reference.
    const QPointer<AppRouter> target = &router;
    OperationFormScreen::Services services{
        .form = form,
        .lines = lines,
        .lineServices = {.providers = sl().get<ProviderListCubit>(),
                         .defaultProviderId = [session]() -> std::optional<QString> {
                             // Read from the session at each call, not once at opening, so that a
                             // change of store while the editor is open is followed.
                             const std::optional<StoreModel> &store = session->state().currentStore;
                             return store ? store->defaultProviderId : std::nullopt;
                         },
                         .products = sl().get<ProductsCubit>()},
        .customers = customerSectionServices(),
        .files = files,
        .attachments = attachmentServicesFromRegistry(),
        .lifecycle = sl().get<AppLifecycle>().get(),
        .askFinancing =
            [](QWidget *over, FinancingQrDialog::NoteCallback onDataReceived) {
                OwnedDialog<FinancingQrDialog> dialog(*sl().get<supabase::Client>(), *sl().get<PublicAddress>(),
                                                      std::move(onDataReceived), over);
                dialog.run();
            },
        // Opened from a link with nothing below it, the editor goes back to the dashboard.
        .close =
            [target] {
                if (target && !target->pop())
                    target->go(u"/"_s);
            },
    };
    auto *screen = new OperationFormScreen(std::move(services), id, operation, parent);
    return RoutePage{.widget = screen, .holders = {form, lines, files}, .recordId = id};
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
                    // The slot captures plain pointers: a shared pointer to the list inside its
                    // own connection would keep the list alive. With the list as the context
                    // object, Qt drops the connection when the list is destroyed.
                    OperationListCubit *holder = list.get();
                    SessionCubit *session = sl().get<SessionCubit>().get();
                    QObject::connect(session, &StateHolder::changed, holder, [holder, session] {
                        // Runs on every change of the session, but acts on any status other than
                        // authenticated, so one user's operations and filters do not wait for the
                        // next.
                        if (session->state().status != SessionStatus::authenticated)
                            holder->forget();
                    });
                    return list;
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) {
                // Hands out the registry's own instance, so the widgets and the list route work on
                // the same list.
                providers.provide<OperationListCubit>([] { return sl().get<OperationListCubit>(); });
            },
        .routes = {{u"/operations"_s, u"operations"_s, true, operationListPage},
                   {kFormPath, u"operation-form"_s, false, operationFormPage}},
        .menuEntries = {{.label = u"Operazioni"_s,
                         .routeName = u"operations"_s,
                         .path = u"/operations"_s,
                         .group = MenuGroup::operations,
                         .position = 10}},
    };
}

} // namespace korvan
