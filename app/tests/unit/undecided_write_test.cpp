// A write the backend could not say was stored or not (its commit was sent and never confirmed nor refused):
// the user reads the backend's own words inside that write's failure sentence, never the generic "try again"
// of a server fault, which could make them store the order twice.
#include "canned_http_server.h"
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "core/time/manual_clock.h"
#include "features/customer_orders/blocs/customer_order_form_cubit.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/notices/order_notice_sender.h"
#include "features/customers/data/customer_repository.h"
#include "run_task.h"

#include <supabase/client.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::CannedHttpServer;

// What the gateway answers for such a write, as a client receives it.
const QString kUndecided =
    u"Il database non ha confermato in tempo la modifica, che potrebbe essere avvenuta comunque. Controlla prima di riprovare."_s;

CannedHttpServer::Reply undecidedWrite()
{
    const QJsonObject body{{u"code"_s, u"08007"_s},
                           {u"message"_s, kUndecided},
                           {u"details"_s, QJsonValue::Null},
                           {u"hint"_s, QJsonValue::Null}};
    return {.status = 502, .reason = "Bad Gateway", .body = QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

TEST(UndecidedWrite, ReachesTheOrderFormInsideItsCreationSentence)
{
    CannedHttpServer gateway(undecidedWrite());
    supabase::ClientOptions options;
    options.autoRefreshToken = false;
    const auto client = std::make_shared<supabase::Client>(gateway.url(), u"publishable"_s, options);
    const CompanyIdSource company = [] { return std::optional(u"company-1"_s); };

    CustomerOrderFormCubit::Sources services;
    services.orders = std::make_shared<CustomerOrdersRepository>(client, company);
    services.customers = std::make_shared<CustomerRepository>(client, company);
    services.notices = std::make_shared<OrderNoticeSender>(std::make_shared<EmailService>(client),
                                                           std::make_shared<WhatsAppService>(client));
    services.clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 6, 3), QTime(9, 30)));
    services.session = [] { return OrderFormSession{u"company-1"_s, std::nullopt, std::nullopt}; };
    CustomerOrderFormCubit form(services, std::nullopt, std::nullopt);
    testing::runTask(form.initForm(std::nullopt, std::nullopt));
    CustomerModel customer;
    customer.id = u"customer-1"_s;
    customer.name = u"Luca Neri"_s;
    form.updateCustomer(customer);
    form.set(&CustomerOrderModel::productDescription, u"Cover"_s);

    EXPECT_FALSE(testing::runTask(form.saveOrder()));
    EXPECT_EQ(form.state().status, CustomerOrderFormStatus::failure);
    EXPECT_EQ(form.state().errorMessage, u"Exception: Errore nella creazione dell'ordine: "_s + kUndecided);
    const auto &asked = gateway.requests();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const CannedHttpServer::Request &request) {
        return request.line.startsWith("POST /rest/v1/customer_orders");
    }));
}

} // namespace
} // namespace korvan
