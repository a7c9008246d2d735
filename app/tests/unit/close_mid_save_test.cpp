#include "core/blocs/launch.h"
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "core/time/manual_clock.h"
#include "features/attachments/attachments.h"
#include "features/company/data/document_sequence_repository.h"
#include "features/customer_orders/blocs/customer_order_form_cubit.h"
#include "features/customer_orders/blocs/mark_order_arrived_cubit.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/notices/order_notice_sender.h"
#include "features/customer_orders/ui/customer_order_form_screen.h"
#include "features/customer_orders/ui/mark_order_arrived_sheet.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/ui/customer_documents_pane.h"
#include "features/tickets/blocs/ticket_form_cubit.h"
#include "features/tickets/data/ticket_repository.h"
#include "features/tracking/data/tracking_repository.h"

#include "held_backend.h"
#include "requests_in_flight.h"
#include "run_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::HeldBackend;
using testing::ReceivedRequest;

// The backend's answers: a function succeeds, a read finds nothing, a write hands back what it was sent
// under the id it names, an order with its customer.
QByteArray answerFor(const ReceivedRequest &request)
{
    const QByteArray path = request.line.split(' ').value(1);
    if (path.contains("/functions/v1/"))
        return R"({"success":true})";
    if (request.line.startsWith("GET"))
        return "[]";
    const QJsonDocument sent = QJsonDocument::fromJson(request.body);
    QJsonObject row = sent.isArray() ? sent.array().first().toObject() : sent.object();
    const QString id = QUrlQuery(QUrl(QString::fromUtf8(path))).queryItemValue(u"id"_s).remove(u"eq."_s);
    if (!id.isEmpty())
        row.insert(u"id"_s, id);
    if (path.contains("/rest/v1/customer_orders"))
        row.insert(u"customers"_s, QJsonObject{{u"id"_s, u"c1"_s},
                                               {u"company_id"_s, u"co"_s},
                                               {u"name"_s, u"Mario Rossi"_s},
                                               {u"email"_s, u"mario@example.com"_s}});
    return QJsonDocument(row).toJson(QJsonDocument::Compact);
}

CustomerModel customerWithNumbers()
{
    CustomerModel customer;
    customer.id = u"c1"_s;
    customer.companyId = u"co"_s;
    customer.name = u"Mario Rossi"_s;
    customer.phoneNumber = u"333 0000000"_s;
    customer.email = u"mario@example.com"_s;
    customer.alternativePhoneNumber = u"333 1111111"_s;
    return customer;
}

// A stored order whose alternative number differs from its customer's: a save writes it back to the customer.
CustomerOrderModel storedOrder(ContactPreference preference)
{
    CustomerOrderModel order;
    order.id = u"o1"_s;
    order.companyId = u"co"_s;
    order.customerId = u"c1"_s;
    order.customer = customerWithNumbers();
    order.productDescription = u"Cover"_s;
    order.status = CustomerOrderStatus::ordered;
    order.contactPreference = preference;
    order.alternativePhoneNumber = u"333 2222222"_s;
    return order;
}

class ClosingMidSave;

// One page that saves: opened under the host on the backend, its save started as the user starts it.
struct SavingPage
{
    const char *name;
    std::function<QWidget *(ClosingMidSave &test, QWidget *host)> open;
    std::function<void(ClosingMidSave &test, QWidget *page)> save;
    // The request on its way when the page closes ("METHOD path" holds this text).
    QString closesDuring;
};

// Each page that saves, closed while its save is on its way: when the answer then comes, nothing of the page is
// touched (the sanitizer build would stop at a read of freed memory) and nothing more is asked of the backend.
class ClosingMidSave : public ::testing::TestWithParam<SavingPage>
{
public:
    HeldBackend backend{answerFor};
    std::shared_ptr<supabase::Client> client = makeClient();
    CompanyIdSource company = [] { return std::optional(u"co"_s); };
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<CustomerOrdersRepository> orders =
        std::make_shared<CustomerOrdersRepository>(client, company, clock);
    std::shared_ptr<CustomerRepository> customers = std::make_shared<CustomerRepository>(client, company);
    std::shared_ptr<OrderNoticeSender> notices = std::make_shared<OrderNoticeSender>(
        std::make_shared<EmailService>(client), std::make_shared<WhatsAppService>(client));
    // The repositories outlive the pages, as the program's registry keeps them.
    std::function<std::optional<QString>()> store = [] { return std::optional(u"s1"_s); };
    std::shared_ptr<TicketRepository> tickets = std::make_shared<TicketRepository>(
        client, std::make_shared<DocumentSequenceRepository>(client, company), company, store);
    std::shared_ptr<TrackingRepository> timeline = std::make_shared<TrackingRepository>(client, clock);
    std::shared_ptr<AttachmentsRepository> files = std::make_shared<AttachmentsRepository>(client, company);

    // Answers what is asked until the backend has been quiet for a few turns of the event loop.
    void settle()
    {
        int quietTurns = 0;
        ASSERT_TRUE(testing::waitUntil([this, &quietTurns] {
            quietTurns = backend.holds(QString()) ? 0 : quietTurns + 1;
            backend.answerHeld();
            return quietTurns > 20;
        }));
    }

private:
    std::shared_ptr<supabase::Client> makeClient()
    {
        supabase::ClientOptions options;
        options.autoRefreshToken = false;
        return std::make_shared<supabase::Client>(backend.url(), u"publishable"_s, options);
    }
};

TEST_P(ClosingMidSave, TheAnswerAfterThePageClosedTouchesNothingAndAsksNothingMore)
{
    const SavingPage &page = GetParam();
    QWidget host;
    QPointer<QWidget> shown = page.open(*this, &host);
    host.resize(1000, 900);
    host.show();
    settle();
    page.save(*this, shown);
    ASSERT_TRUE(testing::waitUntil([this, &page] {
        if (backend.holds(page.closesDuring))
            return true;
        backend.answerHeld();
        return false;
    }));
    const qsizetype askedBeforeClosing = backend.requests().size();

    delete shown;
    settle();

    EXPECT_EQ(backend.requests().mid(askedBeforeClosing), QStringList());
    EXPECT_TRUE(testing::waitForRequestsToEnd(*client));
}

QWidget *arrivalSheet(ClosingMidSave &test, QWidget *host)
{
    auto holder = std::make_shared<MarkOrderArrivedCubit>(test.orders, test.notices, test.clock,
                                                          storedOrder(ContactPreference::email));
    return new MarkOrderArrivedSheet(
        holder, [](QWidget *, const CustomerOrderModel &) {}, host);
}

void confirmArrival(ClosingMidSave &, QWidget *page)
{
    auto *sheet = static_cast<MarkOrderArrivedSheet *>(page);
    sheet->codeField()->setText(u"ORD-9"_s);
    sheet->priceField()->setText(u"10"_s);
    sheet->confirmButton()->click();
}

QWidget *orderForm(ClosingMidSave &test, QWidget *host)
{
    const CustomerOrderModel order = storedOrder(ContactPreference::whatsappAlternative);
    auto holder = std::make_shared<CustomerOrderFormCubit>(
        CustomerOrderFormCubit::Sources{.orders = test.orders,
                                        .customers = test.customers,
                                        .notices = test.notices,
                                        .clock = test.clock,
                                        .session =
                                            [] {
                                                return OrderFormSession{u"co"_s, std::nullopt, std::nullopt};
                                            }},
        std::nullopt, order);
    CustomerSectionServices customers{
        .customers = std::make_shared<CustomersListCubit>(test.customers, test.company),
        .newForm = [&test] { return std::make_shared<CustomerFormCubit>(test.customers, test.company); }};
    return new CustomerOrderFormScreen(
        holder, CustomerOrderFormScreen::Services{.customers = customers}, order, order.id, [] {}, host);
}

void saveOrder(ClosingMidSave &, QWidget *page)
{
    static_cast<CustomerOrderFormScreen *>(page)->saveButton()->click();
}

// The ticket form's holder on a page of its own, as its screen holds it.
QWidget *ticketForm(ClosingMidSave &test, QWidget *host)
{
    TicketModel ticket;
    ticket.id = u"t1"_s;
    ticket.companyId = u"co"_s;
    ticket.customerId = u"c1"_s;
    ticket.customer = customerWithNumbers();
    ticket.alternativePhoneNumber = u"333 2222222"_s;
    auto *page = new QWidget(host);
    new TicketFormCubit(TicketFormSources::of(test.tickets, test.customers, test.timeline, test.company, test.store),
                        std::nullopt, ticket, page);
    return page;
}

void saveTicket(ClosingMidSave &, QWidget *page)
{
    launch(page->findChild<TicketFormCubit *>()->saveTicket());
}

// A saved file of the customer shown as a card: a click selects it, and the delete button removes it.
QWidget *documentsPane(ClosingMidSave &test, QWidget *host)
{
    auto files =
        std::make_shared<AttachmentsBloc>(test.files, test.company, std::nullopt, AttachmentParentType::customer);
    AttachmentModel saved;
    saved.id = u"f1"_s;
    saved.customerId = u"c1"_s;
    saved.name = u"documento"_s;
    saved.extension = u"pdf"_s;
    saved.storagePath = u"co/c1/documento.pdf"_s;
    launch(files->add(RemoteAttachmentsUpdatedEvent{{saved}}));
    return new CustomerDocumentsPane(files, AttachmentServices{.companyId = test.company}, host);
}

void deleteDocument(ClosingMidSave &, QWidget *page)
{
    auto *pane = static_cast<CustomerDocumentsPane *>(page);
    ASSERT_EQ(pane->cards().size(), 1U);
    const QPointer<QWidget> card = pane->cards().front();
    QTest::mouseClick(card, Qt::LeftButton);
    // The click selected the file, which draws the cards anew: the clicked one goes once its click has returned.
    ASSERT_TRUE(card);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
    ASSERT_EQ(pane->cards().size(), 1U);
    EXPECT_TRUE(pane->cards().front()->property("selected").toBool());
    pane->findChild<QPushButton *>(u"customerDeleteFiles"_s)->click();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ClosingMidSave,
    ::testing::Values(
        SavingPage{"ArrivalSheetWhileTheNoticeIsSent", arrivalSheet, confirmArrival, u"/functions/v1/"_s},
        SavingPage{"OrderFormWhileTheOrderIsWritten", orderForm, saveOrder, u"PATCH /rest/v1/customer_orders"_s},
        SavingPage{"TicketFormWhileTheTicketIsWritten", ticketForm, saveTicket, u"/rest/v1/tickets"_s},
        SavingPage{"DocumentsPaneWhileTheFileIsDeleted", documentsPane, deleteDocument, u"/storage/v1/object"_s}),
    [](const ::testing::TestParamInfo<SavingPage> &row) { return std::string(row.param.name); });

} // namespace
} // namespace korvan
