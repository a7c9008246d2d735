/*
 * Joins the customer orders feature to the program: its services, its two pages and its menu
 * entry. The page builders take what they need from the service registry when a route is opened,
 * and the services are built on first request from the factories registered below. The list page
 * passes an order or the chosen staff member to the form page as the route's extra, and the form
 * page has to cope with getting neither. The repository is shared, so a change written through it
 * by the form reaches the open list through its signal.
 */
#include "features/customer_orders/customer_orders_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "core/root/main_window_notices.h"
#include "core/time/clock.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/attachments.h"
#include "features/attachments/attachments_module.h"
#include "features/customer_orders/blocs/customer_order_form_cubit.h"
#include "features/customer_orders/blocs/customer_order_list_cubit.h"
#include "features/customer_orders/data/customer_order_label_pdf_service.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/notices/order_notice_sender.h"
#include "features/customer_orders/ui/customer_order_form_screen.h"
#include "features/customer_orders/ui/customer_order_list_screen.h"
#include "features/customer_orders/ui/mark_order_arrived_sheet.h"
#include "features/customer_orders/ui/order_label_printer.h"
#include "features/customers/customer_section.h"
#include "features/customers/data/customer_repository.h"
#include "features/master_data/staff/staff.h"

#include <supabase/client.h>

#include <QPointer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// One constant for the route, the menu entry and the form's way back, which have to agree.
const QString kListPath = u"/orders"_s;
// Stands in the place of an id in the form's path when there is no stored order to open.
const QString kNewId = u"new"_s;

RoutePage orderListPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    auto cubit = sl().get<CustomerOrderListCubit>();
    // The actions are kept by the screen and run later, so they hold the router weakly and test it
    // before use.
    const QPointer<AppRouter> target = &router;
    CustomerOrderListScreen::Actions actions{
        .newOrder =
            [target](QWidget *page) {
                // Nobody chosen, or the page gone with its picker: no form.
                const QPointer<AppRouter> navigation = target;
                const QPointer<QWidget> shown = page;
                // The page and the router are watched from before the picker opens and tested
                // after it returns, since either may be destroyed while the picker waits for a
                // choice.
                const std::optional<StaffMemberModel> staff =
                    getStaffMember(page, *sl().get<SessionCubit>(), sl().get<StaffCubit>());
                if (staff && shown && navigation)
                    navigation->pushNamed(u"customer-order-form"_s, {{u"id"_s, kNewId}}, {},
                                          RouteExtra(NewRecordExtra{*staff}));
            },
        .openOrder =
            [target](const CustomerOrderModel &order) {
                // The order travels along as the extra, so the form can start from it; one without
                // an id opens under the path for a new order.
                if (target)
                    target->pushNamed(u"customer-order-form"_s, {{u"id"_s, order.id.value_or(kNewId)}}, {},
                                      RouteExtra(CustomerOrderRouteExtra{.order = order}));
            },
        .markArrived = [](QWidget *page, const CustomerOrderModel &order) { showMarkOrderArrivedSheet(page, order); },
    };
    // The cubit is shared by the screen and the page's holders, and the services come from the
    // registry.
    auto *screen = new CustomerOrderListScreen(cubit, orderScreenServicesFromRegistry(), std::move(actions), parent);
    return RoutePage{.widget = screen, .holders = {cubit}};
}

// The order form from the list, from the home screen or from a label's link: "new", or an order id.
RoutePage orderFormPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    // The pointer form of any_cast gives null for another type instead of throwing. At most one of
    // the two is set: an order when opened from the list, a staff member for a new order, and
    // neither when the route came without an extra, as from a link.
    const auto *listed = std::any_cast<CustomerOrderRouteExtra>(&state.extra);
    const auto *created = std::any_cast<NewRecordExtra>(&state.extra);
    // Copied out of the extra, because the cubit and the screen need the values after this
    // function has returned.
    const std::optional<CustomerOrderModel> given =
        listed ? std::optional<CustomerOrderModel>(listed->order) : std::nullopt;
    const std::optional<StaffMemberModel> createdBy =
        created ? std::optional<StaffMemberModel>(created->createdBy) : std::nullopt;
    // The id is settled from the route together with the given order's own id, and the same value
    // then serves the attachments, the screen and the page's record.
    const std::optional<QString> orderId = resolveRouteId(state, given ? given->id : std::nullopt);
    CustomerOrderFormCubit::Sources services{
        .orders = sl().get<CustomerOrdersRepository>(),
        .customers = sl().get<CustomerRepository>(),
        .notices = sl().get<OrderNoticeSender>(),
        .clock = Clock::system(),
        // Read at each use: the counter's store and member may change while the form is open.
        .session =
            [] {
                // Without a company the id is an empty string, so the form gets a session in every
                // case.
                const SessionState &session = sl().get<SessionCubit>()->state();
                return OrderFormSession{sessionCompanyId().value_or(QString()), session.currentStore,
                                        session.currentStaffMember};
            },
        .tellReceiptFailure = [](const QString &text) { sl().get<MainWindowNotices>()->tell(text, kSnackOrange); },
    };
    // The services are moved into the cubit here and cannot be read from this variable afterwards.
    auto cubit = std::make_shared<CustomerOrderFormCubit>(std::move(services), createdBy, given);
    // The screen and the page's holders share this one attachments holder, so both speak of the
    // same files.
    auto files = makeAttachmentsBloc(orderId, AttachmentParentType::customerOrder);
    reloadPickerCustomers();
    const QPointer<AppRouter> target = &router;
    auto *screen = new CustomerOrderFormScreen(
        cubit,
        {.order = orderScreenServicesFromRegistry(),
         .customers = customerSectionServices(),
         .files = files,
         .attachments = attachmentServicesFromRegistry()},
        given, orderId,
        [target] {
            // Opened from a label's link there is nothing below: the form goes back to the list.
            if (target && !target->pop())
                target->go(kListPath);
        },
        parent);
    // Both holders go with the page, beside the id of the record it shows.
    return RoutePage{.widget = screen, .holders = {cubit, files}, .recordId = orderId};
}

} // namespace

FeatureModule customerOrdersModule()
{
    // The route names below are the ones the page actions push by, so a renamed route has to be
    // renamed there too. The form's path carries the id parameter that those calls fill.
    return {
        .name = u"customer-orders"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // One repository for the whole program: its change signal only reaches listeners
                // connected to the same object. The company is passed as a function, not as a
                // value, so a later change of session is seen.
                registry.registerLazySingleton<CustomerOrdersRepository>([] {
                    return std::make_shared<CustomerOrdersRepository>(sl().get<supabase::Client>(), sessionCompanyId);
                });
                // Mail and WhatsApp are both handed over, the two channels on which an arrival
                // notice can go out by itself.
                registry.registerLazySingleton<OrderNoticeSender>([] {
                    return std::make_shared<OrderNoticeSender>(sl().get<EmailService>(), sl().get<WhatsAppService>());
                });
                // Each label is laid out on the stock the session's company has at that moment.
                registry.registerLazySingleton<CustomerOrderLabelPdfService>([] {
                    // With no company in the session a null pointer is passed, and the label stock
                    // has to be chosen without settings.
                    return std::make_shared<CustomerOrderLabelPdfService>([] {
                        const std::optional<CompanyModel> &company = sl().get<SessionCubit>()->state().company;
                        return OrderLabelStock::of(company ? &*company : nullptr);
                    });
                });
                // Built on the shared label service, so printed labels follow the same stock as
                // the PDF.
                registry.registerLazySingleton<OrderLabelPrinter>(
                    [] { return OrderLabelPrinter::forThisRun(sl().get<CustomerOrderLabelPdfService>()); });
                // A new holder for each visit of the list, so that every visit starts from the default filters.
                registry.registerFactory<CustomerOrderListCubit>([] {
                    // The clock and the parent keep their defaults: system time for the search
                    // delay, and no Qt parent, since the shared pointer owns the object.
                    return std::make_shared<CustomerOrderListCubit>(sl().get<CustomerOrdersRepository>(),
                                                                    sessionCompanyId);
                });
            },
        .routes = {{kListPath, u"customer-orders"_s, true, orderListPage},
                   {u"/orders/form/:id"_s, u"customer-order-form"_s, false, orderFormPage}},
        .menuEntries = {{.label = u"Ordini Clienti"_s,
                         .routeName = u"customer-orders"_s,
                         .path = kListPath,
                         .group = MenuGroup::operations,
                         .position = 30}},
    };
}

} // namespace korvan
