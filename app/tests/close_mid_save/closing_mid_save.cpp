/*
 * Checks that a save finishes completely when its page closes halfway. The fixture signs a client
 * in through a relay that can hold chosen requests, and builds the repositories and router that
 * pages need over that client. Each test row supplies a page, a save and the request to hold; the
 * test closes the page at that point, lets the request go and waits until nothing is missing. Test
 * data is written and checked through separate access that does not pass the relay.
 */
#include "closing_mid_save.h"

#include "core/blocs/session/session_cubit.h"
#include "core/config/public_address.h"
#include "core/data/preferences_store.h"
#include "core/di/service_locator.h"
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "core/utils/url_launcher.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/onboarding/data/session_repositories.h"

#include "modal_script.h"
#include "program_services.h"
#include "requests_in_flight.h"

#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace korvan::testing {

using namespace Qt::Literals::StringLiterals;

void ClosingMidSave::SetUp()
{
    StackTest::SetUp();
    // Without a stack the members below stay unset.
    if (noStack())
        return;
    admin = std::make_unique<StackAdmin>(m_stack);
    tenant = admin->createTenant(u"close-mid-save"_s);
    relay = std::make_unique<LoopbackProxy>(m_stack.baseUrl());
    // The client gets the relay's address while the admin works on the stack itself, so a held
    // request never blocks the checks. The relay must exist before the client that uses it.
    client = signedInClient(m_stack, tenant.user.email, tenant.user.password, relay->url());
    company = [id = tenant.companyId] { return std::optional(id); };
    customers = std::make_shared<CustomerRepository>(client, company);
    orders = std::make_shared<CustomerOrdersRepository>(client, company, clock);
    notices = std::make_shared<OrderNoticeSender>(std::make_shared<EmailService>(client),
                                                  std::make_shared<WhatsAppService>(client));
    sequences = std::make_shared<DocumentSequenceRepository>(client, company);
    tickets = std::make_shared<TicketRepository>(client, sequences, company,
                                                 [store = tenant.storeId] { return std::optional(store); });
    timeline = std::make_shared<TrackingRepository>(client, clock);
    files = std::make_shared<AttachmentsRepository>(client, company);
}

void ClosingMidSave::TearDown()
{
    // The router's holders go before the registry they were made from.
    router.reset();
    sl().reset();
    StackTest::TearDown();
}

std::shared_ptr<SessionCubit> ClosingMidSave::signedInSession()
{
    // Made at the first call and then shared, so the router and the registered services see the
    // same session. The wait is needed because signing in ends later than the constructor.
    if (!session) {
        session = std::make_shared<SessionCubit>(
            client, SessionRepositories::over(client).loads(),
            std::make_shared<PreferencesStore>(m_folder.filePath(u"preferences.json"_s)));
        EXPECT_TRUE(waitUntil([this] { return session->state().status == SessionStatus::authenticated; }));
    }
    return session;
}

AppRouter &ClosingMidSave::programRouter(QWidget *host, std::vector<RouteDefinition> routes)
{
    // The services are registered before the router is made, so that pages can find them as soon
    // as a route is built.
    registerProgramServices(client);
    sl().registerSingleton<SessionCubit>(signedInSession());
    sl().registerSingleton<PreferencesStore>(
        std::make_shared<PreferencesStore>(m_folder.filePath(u"route-preferences.json"_s)));
    sl().registerLazySingleton<UrlLauncher>([] { return std::make_shared<UrlLauncher>(); });
    sl().registerSingleton<PublicAddress>(std::make_shared<PublicAddress>(QUrl(u"https://shop.example"_s)));
    // The start address needs a route; a bare label is enough for it.
    routes.push_back({u"/"_s, u"home"_s, false,
                      [](AppRouter &, const RouteState &, QWidget *parent) { return RoutePage{new QLabel(parent)}; }});
    // The fixture keeps the router, so a second call in one test replaces the first one.
    router = std::make_unique<AppRouter>(session, std::move(routes), u"/"_s, host);
    router->content()->resize(host->size());
    return *router;
}

void ClosingMidSave::letTheSaveEndUnder(const std::function<void()> &ask)
{
    // The script has to be ready before ask runs, because the question opens and is answered
    // within that call. Releasing the request from inside it makes the save end while the question
    // is still open.
    ModalScript question({[this](QDialog &open) {
        relay->releaseHeld();
        // Only a bound: a page that stays (its save failed) has its question closed, and the row fails.
        QTimer::singleShot(std::chrono::seconds(20), &open, &QDialog::reject);
    }});
    ask();
    EXPECT_EQ(question.dialogsSeen(), 1) << "no question opened over the page";
}

QString ClosingMidSave::uniqueMobile()
{
    // Seven random digits after the prefix give ten, such as 3481234567. A fresh number keeps the
    // message count of one test apart from that of others.
    return u"348"_s + QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
}

CustomerModel ClosingMidSave::storedCustomer(const QString &name, const QString &alternative)
{
    return readRecord<CustomerModel>(admin->insert(u"customers"_s, {{u"company_id"_s, tenant.companyId},
                                                                    {u"name"_s, name},
                                                                    {u"phone_number"_s, uniqueMobile()},
                                                                    {u"alternative_phone_number"_s, alternative}}));
}

QJsonArray ClosingMidSave::rowsOf(const QString &table, const QString &column, const QString &value) const
{
    return admin->select(table, column, value);
}

int ClosingMidSave::messagesTo(const QString &mobile) const
{
    // The count is looked up under the number with its country prefix: 3481234567 becomes
    // 393481234567.
    return messageCountTo(m_stack, u"39"_s + mobile);
}

bool ClosingMidSave::storesObject(const QString &path) const
{
    SuperuserSession database(m_stack);
    // The path is passed as a bound parameter, so quotes in it need no escaping. The count is
    // compared as text.
    return database.query("select count(*) from storage.objects where name = $1", {path}).value(0).value(0) != u"0"_s;
}

// The page closes while the held request is on its way; then the request goes on. Every write, notice and print
// of the save must still arrive, and nothing of the page be touched: the page is freed, so any touch is a read of
// freed memory, which the sanitizer build stops at.
TEST_P(ClosingMidSave, TheWholeUnitArrivesAfterThePageClosedAndNothingTouchesThePage)
{
    const SavingPage &row = GetParam();
    QWidget host;
    host.resize(1000, 900);
    QPointer<QWidget> page = row.open(*this, &host);
    ASSERT_TRUE(page);
    host.show();
    // The page's own opening reads must be over, or the rule set next could hold one of them
    // instead of the save's request.
    ASSERT_TRUE(waitForRequestsToEnd(*client));

    // The row's text is matched anywhere in method, space and path: "POST /a" holds "POST /a/b"
    // but not "GET /a". The strings are captured by value because the relay calls this later.
    // Requests that do not match get status 0 and are not held.
    relay->setRules([held = row.closesDuring, refusal = row.refusedWith](const QString &method, const QString &path) {
        const bool holding = (method + u' ' + path).contains(held);
        return LoopbackProxy::Rule{.failWithStatus = holding ? refusal : 0, .hold = holding};
    });
    row.save(*this, page);
    ASSERT_TRUE(waitUntil([&] { return relay->holds(row.closesDuring); }))
        << "never asked: " << row.closesDuring.toStdString();
    // Later requests of the save pass freely from here; the one already held waits for
    // releaseHeld.
    relay->setRules({});

    if (row.closesUnderAQuestion) {
        row.closesUnderAQuestion(*this, page);
        // The guarded pointer turns null when the page is destroyed, which here is left to the
        // save's own end.
        EXPECT_TRUE(waitUntil([&] { return !page; })) << "the save's end did not close the page";
    } else {
        // The page goes first, so whatever follows the held request runs with no page left.
        delete page;
        relay->releaseHeld();
    }

    QStringList missing;
    // The row is asked again until it names nothing missing. The last answer is kept, so a failure
    // prints what did not arrive.
    EXPECT_TRUE(waitUntil([&] {
        missing = row.missing(*this);
        return missing.isEmpty();
    }));
    EXPECT_EQ(missing.join(u", "_s).toStdString(), "");
    // Requests still running would otherwise meet services that TearDown has already reset.
    EXPECT_TRUE(waitForRequestsToEnd(*client));
}

} // namespace korvan::testing
