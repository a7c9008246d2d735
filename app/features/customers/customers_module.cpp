/*
 * Wires the customers feature into the application: it registers the repository and the shared
 * list, declares the routes with their page builders and offers other features a ready-made
 * customer section. The form and details builders create their holders per page and return them
 * with the widget in the RoutePage. A customer already at hand travels as the route extra, so a
 * page can start from it instead of from the id in the path.
 */
#include "features/customers/customers_module.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/root/root_providers.h"
#include "core/utils/url_launcher.h"
#include "features/attachments/attachments.h"
#include "features/attachments/attachments_module.h"
#include "features/attachments/data/upload_link_repository.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/customer_section.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/ui/customer_detail_screen.h"
#include "features/customers/ui/customer_form_dialog.h"
#include "features/customers/ui/customer_form_screen.h"
#include "features/customers/ui/customers_list_screen.h"

#include <supabase/client.h>

#include <QPointer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kListPath = u"/master-data/customers"_s;
const QString kFormPath = u"/customer/form/:id"_s;
const QString kDetailsPath = u"/customer/details/:id"_s;
// Fills the :id slot for a creation: the path becomes /customer/form/new, and customerFormPage
// turns that id back into none.
const QString kNewId = u"new"_s;

std::shared_ptr<CustomerFormCubit> newForm(std::optional<CustomerModel> existing = std::nullopt)
{
    // Each call makes a separate form holder, so two open forms do not share typed values.
    // sessionCompanyId is passed as a function, so the company is read when the form needs it, not
    // now.
    return std::make_shared<CustomerFormCubit>(sl().get<CustomerRepository>(), sessionCompanyId, std::move(existing));
}

// The customer's files on the registry's repository; a new customer's wait in memory for its id.
CustomerFormScreen::Files customerFiles(std::optional<QString> customerId)
{
    return {.holder = makeAttachmentsBloc(std::move(customerId), AttachmentParentType::customer),
            .services = attachmentServicesFromRegistry()};
}

RoutePage customersListPage(AppRouter &router, const RouteState &, QWidget *parent)
{
    // A guarded pointer, since the actions run later and the router may be gone by then; each
    // navigation checks it first.
    const QPointer<AppRouter> target = &router;
    CustomersListScreen::Actions actions{
        .create =
            [target] {
                if (target)
                    target->pushNamed(u"customer-form"_s, {{u"id"_s, kNewId}});
            },
        .open =
            [target](const CustomerModel &customer) {
                // The record goes along as the extra because the details page shows exactly that
                // record; given only the id, it would fall back to the register.
                if (target)
                    target->pushNamed(u"customer-details"_s, {{u"id"_s, customer.id.value_or(QString())}}, {},
                                      RouteExtra(customer));
            },
        .edit =
            [](QWidget *over, const CustomerModel &customer, std::function<void()> closed) {
                // The customer the dialog hands back is dropped; only the fact that it closed
                // reaches the screen.
                openCustomerFormDialog(
                    over, newForm(customer), customer, customerFiles(customer.id),
                    [closed = std::move(closed)](const std::optional<CustomerModel> &) { closed(); });
            },
        // The hub pushes the register on top of itself; from the menu there is nothing beneath, and the
        // register's parent page is the hub.
        .back =
            [target] {
                if (target && !target->pop())
                    target->go(u"/master-data"_s);
            },
    };
    auto *screen = new CustomersListScreen(sl().get<CustomersListCubit>(), sessionCompanyId().has_value(),
                                           std::move(actions), parent);
    return RoutePage{.widget = screen};
}

RoutePage customerFormPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    // The pointer form of any_cast answers null instead of throwing when the extra is absent or of
    // another type. It points into state.extra, so whatever must outlast this call is copied
    // below.
    const CustomerModel *given = std::any_cast<CustomerModel>(&state.extra);
    const QString id = state.pathParameter(u"id"_s);
    // An empty id and new both mean creation: /customer/form/new gives none, /customer/form/42
    // gives 42.
    const std::optional<QString> customerId = id.isEmpty() || id == kNewId ? std::nullopt : std::optional(id);
    auto cubit = newForm(given ? std::optional(*given) : std::nullopt);
    // When a record is given, its own id decides, even if that is none; the path's id counts only
    // without a record.
    CustomerFormScreen::Files files = customerFiles(given ? given->id : customerId);
    const QPointer<AppRouter> target = &router;
    auto *screen = new CustomerFormScreen(
        cubit, given ? std::optional(*given) : std::nullopt, customerId,
        [target](const std::optional<CustomerModel> &) {
            // Opened from a link with nothing below it, the form goes back to the register.
            if (target && !target->pop())
                target->go(kListPath);
        },
        files, parent);
    return RoutePage{.widget = screen, .holders = {cubit, files.holder}, .recordId = customerId};
}

RoutePage customerDetailsPage(AppRouter &router, const RouteState &state, QWidget *parent)
{
    const CustomerModel *given = std::any_cast<CustomerModel>(&state.extra);
    const QPointer<AppRouter> target = &router;
    const auto back = [target] {
        if (target && !target->pop())
            target->go(kListPath);
    };
    // The page shows the customer the register handed over; a bare link has none to show.
    if (!given || !given->id)
        return RoutePage{.widget = new CustomersListScreen(sl().get<CustomersListCubit>(),
                                                           sessionCompanyId().has_value(), {}, parent)};
    // Copied, since the upload lambda runs after this function has returned, when the route's
    // extra may no longer exist.
    const QString id = *given->id;
    auto files = makeAttachmentsBloc(id, AttachmentParentType::customer);
    CustomerDetailScreen::Services services{
        .files = files,
        .uploadLink = [id]() -> QCoro::Task<QUrl> {
            // The company is read when a link is asked for, not when the page is built, so it
            // follows the session.
            return sl().get<UploadLinkRepository>()->uploadLink(sessionCompanyId().value_or(QString()),
                                                                AttachmentParentType::customer, id);
        },
        .attachments = attachmentServicesFromRegistry(),
    };
    auto *screen = new CustomerDetailScreen(*given, std::move(services), back, parent);
    // The same attachments holder goes to the screen's services and to the page, so both work on
    // one instance.
    return RoutePage{.widget = screen, .holders = {files}};
}

} // namespace

CustomerSectionServices customerSectionServices()
{
    // The form holders are built anew on each use, whereas the list is the registry's singleton: a
    // search in one picker changes what the register and other pickers show.
    return CustomerSectionServices{
        .customers = sl().get<CustomersListCubit>(),
        .newForm = [] { return newForm(); },
        .editCustomer =
            [](QWidget *over, const CustomerModel &customer, std::function<void(std::optional<CustomerModel>)> closed) {
                openCustomerFormDialog(over, newForm(customer), customer, customerFiles(customer.id),
                                       std::move(closed));
            },
        .links = sl().get<UrlLauncher>(),
    };
}

void reloadPickerCustomers()
{
    // This acts on shared state: a search currently shown by the register is replaced by the full
    // list as well.
    const std::shared_ptr<CustomersListCubit> list = sl().get<CustomersListCubit>();
    launch(list->loadCustomers());
}

FeatureModule customersModule()
{
    return {
        .name = u"customers"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // The factory runs at the first get, so the Supabase client has to be registered
                // by then, not already when the module is set up.
                registry.registerLazySingleton<CustomerRepository>([] {
                    return std::make_shared<CustomerRepository>(sl().get<supabase::Client>(), sessionCompanyId);
                });
                registry.registerLazySingleton<CustomersListCubit>([] {
                    return std::make_shared<CustomersListCubit>(sl().get<CustomerRepository>(), sessionCompanyId);
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) {
                // Passes on the registry's instance; a second one here would drift apart from the
                // list the pickers use.
                providers.provide<CustomersListCubit>([] { return sl().get<CustomersListCubit>(); });
            },
        .routes = {{kListPath, u"customers"_s, true, customersListPage},
                   {kFormPath, u"customer-form"_s, false, customerFormPage},
                   {kDetailsPath, u"customer-details"_s, false, customerDetailsPage}},
        .menuEntries = {{.label = u"Clienti"_s,
                         .routeName = u"customers"_s,
                         .path = kListPath,
                         .group = MenuGroup::masterData,
                         .position = 10}},
    };
}

} // namespace korvan
