#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/widgets/korvan_text_field.h"
#include "features/attachments/attachments.h"
#include "features/attachments/ui/thumbnail_cache.h"
#include "features/customer_orders/blocs/customer_order_form_cubit.h"
#include "features/customer_orders/ui/customer_order_form_screen.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/data/product_repository.h"
#include "features/master_data/providers/blocs/provider_form_cubit.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/providers/data/provider_repository.h"
#include "features/master_data/providers/ui/provider_form_screen.h"
#include "features/master_data/providers/ui/provider_list_screen.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/tickets/blocs/ticket_form_cubit.h"
#include "features/tickets/blocs/ticket_list_cubit.h"
#include "features/tickets/ui/ticket_form_screen.h"
#include "features/tracking/blocs/tracking_cubit.h"

#include "closing_mid_save.h"

#include <QPushButton>

#include <algorithm>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kRequest = u"Display da sostituire"_s;
const QString kProduct = u"Custodia in pelle"_s;
const QString kProvider = u"Riparazioni Nord"_s;

// The pickers of a form that embeds the customer section, over the shop's customers.
CustomerSectionServices customerPickers(ClosingMidSave &test)
{
    return {.customers = std::make_shared<CustomersListCubit>(test.customers, test.company),
            .newForm = [&test] { return std::make_shared<CustomerFormCubit>(test.customers, test.company); }};
}

// The files of a new record of the kind, holding a photo picked before the record had an id: what a quick save
// that failed for want of a customer leaves on the page.
std::shared_ptr<AttachmentsBloc> filesHeldFor(ClosingMidSave &test, AttachmentParentType kind)
{
    auto files = std::make_shared<AttachmentsBloc>(test.files, test.company, std::nullopt, kind);
    runTask(files->add(
        AddAttachmentsEvent{{PickedFile{.name = u"foto.jpg"_s, .size = 8, .bytes = QByteArray("\xFF\xD8\xFFphoto")}}}));
    EXPECT_EQ(files->state().localFiles.size(), 1U);
    return files;
}

// The program's ticket list, read again when the page above it closes, as its page does when the user is back.
void listTicketsOnReturn(ClosingMidSave &test, QWidget *page)
{
    test.ticketList = std::make_shared<TicketListCubit>(TicketListSources::of(test.tickets, test.timeline));
    QObject::connect(page, &QObject::destroyed, test.ticketList.get(),
                     [list = test.ticketList.get()] { launch(list->loadTickets(true)); });
}

// A new repair ticket of a stored customer, its request typed and a photo held for it, on the ticket form.
QWidget *newTicketForm(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"franco gialli"_s);
    TicketModel ticket = TicketModel::empty;
    ticket.companyId = test.tenant.companyId;
    ticket.storeId = test.tenant.storeId;
    ticket.createdById = test.tenant.staffId;
    ticket.customerId = test.customer.id;
    ticket.customer = test.customer;
    const std::shared_ptr<SessionCubit> session = test.signedInSession();
    TicketFormScreen::Services services{
        .customers = customerPickers(test),
        .products = std::make_shared<ProductsCubit>(std::make_shared<ProductRepository>(test.client, test.company),
                                                    test.company),
        .staff = std::make_shared<StaffCubit>(std::make_shared<StaffRepository>(test.client), session),
        .session = session,
        .timeline = std::make_shared<TrackingCubit>(TrackingSources::of(test.timeline), test.company),
        .files = filesHeldFor(test, AttachmentParentType::ticket),
        .attachments = {.companyId = test.company, .thumbnails = std::make_shared<ThumbnailCache>()},
    };
    auto holder = std::make_shared<TicketFormCubit>(
        TicketFormSources::of(test.tickets, test.customers, test.timeline, test.company,
                              [store = test.tenant.storeId] { return std::optional(store); }));
    auto *page = new TicketFormScreen(holder, ticket, std::nullopt, std::move(services), {}, host);
    page->field(u"Difetto dichiarato o Richiesta del cliente"_s)->setText(kRequest);
    listTicketsOnReturn(test, page);
    return page;
}

void saveAndExit(ClosingMidSave &, QWidget *page)
{
    static_cast<TicketFormScreen *>(page)->saveButton()->click();
}

// What of a new record of the company (its row in the table whose column holds the value) and of the photo picked for
// it (an attachment under the record's id in its parent column) is not stored.
QStringList recordWithItsPhoto(ClosingMidSave &test, const QString &table, const QString &column, const QString &value,
                               const QString &parentColumn)
{
    for (const QJsonValue &row : test.rowsOf(table, u"company_id"_s, test.tenant.companyId)) {
        if (row[column].toString() != value)
            continue;
        if (test.rowsOf(u"attachments"_s, parentColumn, row[u"id"_s].toString()).size() != 1)
            return {u"the photo picked for it"_s};
        return {};
    }
    return {u"the record"_s};
}

QStringList ticketWithItsPhoto(ClosingMidSave &test)
{
    return recordWithItsPhoto(test, u"tickets"_s, u"request"_s, kRequest, u"ticket_id"_s);
}

QStringList ticketListed(ClosingMidSave &test)
{
    const std::vector<TicketModel> &listed = test.ticketList->state().tickets;
    const bool found =
        std::any_of(listed.begin(), listed.end(), [](const TicketModel &ticket) { return ticket.request == kRequest; });
    return found ? QStringList() : QStringList{u"the ticket in the list"_s};
}

// A new order of a stored customer, with a photo held for it, on the order form.
QWidget *newOrderWithPhoto(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"elena viola"_s);
    CustomerOrderFormCubit::Sources sources{
        .orders = test.orders,
        .customers = test.customers,
        .notices = test.notices,
        .clock = test.clock,
        .session = [company = test.tenant.companyId] { return OrderFormSession{.companyId = company}; }};
    auto holder = std::make_shared<CustomerOrderFormCubit>(std::move(sources), std::nullopt, std::nullopt);
    CustomerOrderFormScreen::Services services{
        .customers = customerPickers(test),
        .files = filesHeldFor(test, AttachmentParentType::customerOrder),
        .attachments = {.companyId = test.company, .thumbnails = std::make_shared<ThumbnailCache>()},
    };
    auto *page = new CustomerOrderFormScreen(
        holder, std::move(services), std::nullopt, std::nullopt, [] {}, host);
    holder->updateCustomer(test.customer);
    page->productField()->setText(kProduct);
    return page;
}

void createOrder(ClosingMidSave &, QWidget *page)
{
    static_cast<CustomerOrderFormScreen *>(page)->createButton()->click();
}

QStringList orderWithItsPhoto(ClosingMidSave &test)
{
    return recordWithItsPhoto(test, u"customer_orders"_s, u"product_description"_s, kProduct, u"customer_order_id"_s);
}

// A new provider of the shop's one store on its form, above the program's provider list of that store, which is
// read again when the form closes, as its page does when the user is back.
QWidget *newProviderForm(ClosingMidSave &test, QWidget *host)
{
    auto providers = std::make_shared<ProviderRepository>(test.client, test.company);
    test.providerList = std::make_shared<ProviderListCubit>(providers);
    auto *list = new ProviderListScreen(
        test.providerList, [store = test.tenant.storeId] { return std::optional(store); },
        [](const std::optional<ProviderModel> &) {}, host);
    list->hide();
    auto *page = new ProviderFormScreen(
        std::make_shared<ProviderFormCubit>(providers, test.tenant.companyId, test.providerList), std::nullopt,
        test.tenant.companyId, [] {}, host);
    QObject::connect(page, &QObject::destroyed, list, [list] { list->cameBack(); });
    return page;
}

void saveProvider(ClosingMidSave &, QWidget *page)
{
    page->findChild<KorvanTextField *>(u"providerNameField"_s)->setText(kProvider);
    page->findChild<QPushButton *>(u"providerSaveButton"_s)->click();
}

QStringList providerListed(ClosingMidSave &test)
{
    const std::vector<ProviderModel> &listed = test.providerList->state().providers;
    const bool found = std::any_of(listed.begin(), listed.end(),
                                   [](const ProviderModel &provider) { return provider.name == kProvider; });
    return found ? QStringList() : QStringList{u"the provider in the store's list"_s};
}

INSTANTIATE_TEST_SUITE_P(
    NewRecords, ClosingMidSave,
    ::testing::Values(SavingPage{"NewTicketFormWhileTheTicketIsWritten", newTicketForm, saveAndExit,
                                 u"POST /rest/v1/tickets"_s, ticketWithItsPhoto},
                      SavingPage{"TicketListWhileANewTicketIsWritten", newTicketForm, saveAndExit,
                                 u"POST /rest/v1/tickets"_s, ticketListed},
                      SavingPage{"NewOrderFormWhileTheOrderIsCreated", newOrderWithPhoto, createOrder,
                                 u"POST /rest/v1/customer_orders"_s, orderWithItsPhoto},
                      SavingPage{"ProviderListWhileANewProviderIsWritten", newProviderForm, saveProvider,
                                 u"POST /rest/v1/rpc/save_provider"_s, providerListed}),
    rowName);

} // namespace
} // namespace korvan::testing
