// The whole route table of the program: every route opens a page of its own, never the not-found page.

#include "core/config/public_address.h"
#include "core/data/preferences_store.h"
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "core/routes/app_router.h"
#include "core/routes/not_found_page.h"
#include "core/theme/theme_bloc.h"
#include "core/utils/url_launcher.h"
#include "features/customer_orders/ui/order_screen_services.h"
#include "features/customers/models/customer_model.h"
#include "features/operations/models/operation_model.h"
#include "features/public_pages/ui/browser_handoff_page.h"
#include "features/tasks/models/task_model.h"
#include "features/tickets/models/ticket_model.h"
#include "l10n/app_localizations.h"
#include "program_services.h"
#include "recording_launcher.h"
#include "requests_in_flight.h"
#include "router_test_support.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The route's path with each parameter given a made-up id.
QString locationOf(const RouteDefinition &route)
{
    // Matches a colon followed by letters, so the ":id" of "/tasks/form/:id" is found. The object
    // is static, so the pattern is built once for the whole walk.
    static const QRegularExpression parameter(u":[A-Za-z]+"_s);
    QString location = route.path;
    // "/tasks/form/:id" becomes "/tasks/form/00000000-0000-4000-8000-000000000042"; a path with
    // several parameters gets the same id in each of them.
    location.replace(parameter, u"00000000-0000-4000-8000-000000000042"_s);
    return location;
}

// Both tests build their router from featureModules(), so the entries those pages look up must be
// registered before a router exists and must stay until it is gone. The router is a local of each
// test body and is therefore destroyed before TearDown runs.
class RouteTableWalk : public ::testing::Test
{
protected:
    // The client comes first, because the program's services are registered over it and the lazy
    // entries below read the member when they are first asked for.
    void SetUp() override
    {
        // Port 1 of the loopback address stands for a backend that does not answer: requests begun
        // by the pages end in an error instead of reaching a server.
        client = std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s);
        registerProgramServices(client);
        sl().registerSingleton<PublicAddress>(std::make_shared<PublicAddress>(QUrl(u"https://shop.example"_s)));
        // The fixture keeps the same launcher object it registers, which lets the test read the
        // addresses a page handed to it.
        sl().registerSingleton<UrlLauncher>(launcher);
        // A stored sign-in whose load fails: the router then lets every page through, as signed in.
        session = sessionWithoutBackend(dir, true);
        sl().registerSingleton<SessionCubit>(session);
        // The program's own entries besides the features', as its start makes them.
        auto preferences = std::make_shared<PreferencesStore>(dir.filePath(u"walk-preferences.json"_s));
        sl().registerSingleton<PreferencesStore>(preferences);
        // The store is captured by value, so it lives as long as this entry. The two entries below
        // capture the fixture itself and must be dropped before it is destroyed.
        sl().registerLazySingleton<ThemeBloc>([preferences] { return std::make_shared<ThemeBloc>(preferences); });
        sl().registerLazySingleton<WhatsAppService>([this] { return std::make_shared<WhatsAppService>(client); });
        sl().registerLazySingleton<EmailService>([this] { return std::make_shared<EmailService>(client); });
        installAppLocalizations(host);
        host.resize(1200, 800);
        host.show();
    }
    void TearDown() override
    {
        // Requests begun by the pages may outlast the router; they have to end while the services
        // are still registered.
        EXPECT_TRUE(korvan::testing::waitForRequestsToEnd(*client));
        // Empties the locator for the next test and drops the entries whose lambdas point to this
        // fixture.
        sl().reset();
    }

    QWidget host;
    QTemporaryDir dir;
    std::shared_ptr<supabase::Client> client;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<SessionCubit> session;
};

TEST_F(RouteTableWalk, EveryRouteOpensItsOwnPageAndThePublicOnesTheirAddress)
{
    const std::vector<RouteDefinition> routes = moduleRoutes(featureModules());
    AppRouter router(session, routes, u"/"_s, &host);
    // Counts the routes that end on a hand-off page, so that the checks on the launcher inside the
    // loop cannot be skipped unnoticed.
    int handedToTheBrowser = 0;
    for (const RouteDefinition &route : routes) {
        const QString location = locationOf(route);
        SCOPED_TRACE(location.toStdString());
        // Emptied for each route, so the size of one checked below counts only what this page
        // opened.
        launcher->opened.clear();
        try {
            // A page whose building throws is reported under its route's name and the walk goes
            // on, so one broken route does not hide the others.
            router.go(location);
        } catch (const std::exception &error) {
            ADD_FAILURE() << route.name.toStdString() << ": " << error.what();
            continue;
        }
        QApplication::processEvents();
        QWidget *page = router.currentPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(qobject_cast<NotFoundPage *>(page), nullptr) << route.name.toStdString();
        if (qobject_cast<BrowserHandoffPage *>(page)) {
            ++handedToTheBrowser;
            // Exactly one address must have been opened, since first() needs an element. Only the
            // paths are compared, so the registered public address plays no part in the check.
            ASSERT_EQ(launcher->opened.size(), 1);
            EXPECT_EQ(launcher->opened.first().path(), QUrl(location).path());
        }
    }
    // The upload pages of customers and tickets, the financing page and the upload's thanks.
    EXPECT_GE(handedToTheBrowser, 3);
    // The counter-check: an unknown path does give a NotFoundPage, so the cast in the loop can
    // tell the two apart.
    router.go(u"/no-such-page"_s);
    EXPECT_NE(qobject_cast<NotFoundPage *>(router.currentPage()), nullptr);
}

// The forms decide which record they open from the path's id and the record handed over: "new" is always a
// record to create, else the record's own id wins over the path's; the customer form reads the path alone.
TEST_F(RouteTableWalk, FormRoutesDecideTheirRecordByTheIdRule)
{
    using Extra = RouteExtra (*)(const QString &recordId);
    struct Route
    {
        QString name;
        // A plain function pointer, so the lambdas in the table below cannot capture; the record's
        // id reaches them as their argument.
        Extra extraWith;
        bool pathOnly = false;
    };
    const std::vector<Route> routes{
        {u"ticket-form"_s, [](const QString &id) { return RouteExtra(TicketModel{.id = id}); }},
        {u"customer-form"_s, [](const QString &id) { return RouteExtra(CustomerModel{.id = id}); }, true},
        {u"operation-form"_s, [](const QString &id) { return RouteExtra(OperationModel{.id = id}); }},
        {u"customer-order-form"_s,
         [](const QString &id) { return RouteExtra(CustomerOrderRouteExtra{.order = CustomerOrderModel{.id = id}}); }},
        {u"task-form"_s, [](const QString &id) { return RouteExtra(TaskModel{.id = id}); }},
    };
    struct Case
    {
        QString pathId;
        std::optional<QString> recordId;
        std::optional<QString> expected;
        std::optional<QString> expectedPathOnly;
    };
    const QString path = u"00000000-0000-4000-8000-000000000009"_s;
    const QString record = u"00000000-0000-4000-8000-000000000001"_s;
    // With the path's id ending in 9 and a record ending in 1, most forms open the record ending
    // in 1, while the path-only form opens the one ending in 9. An expected nullopt means a record
    // to create.
    const std::vector<Case> cases{
        {u"new"_s, record, std::nullopt, std::nullopt},
        {u"new"_s, std::nullopt, std::nullopt, std::nullopt},
        {path, record, record, path},
        {path, std::nullopt, path, path},
    };
    AppRouter router(session, moduleRoutes(featureModules()), u"/"_s, &host);
    for (const Route &route : routes) {
        for (const Case &c : cases) {
            SCOPED_TRACE((route.name + u" "_s + c.pathId + u" "_s + c.recordId.value_or(u"-"_s)).toStdString());
            // Without a record an empty RouteExtra is handed over, which leaves the path's id as
            // the only source.
            router.go(router.locationNamed(route.name, {{u"id"_s, c.pathId}}),
                      c.recordId ? route.extraWith(*c.recordId) : RouteExtra());
            QApplication::processEvents();
            ASSERT_EQ(router.currentState()->name, route.name);
            EXPECT_EQ(router.currentRecordId(), route.pathOnly ? c.expectedPathOnly : c.expected);
        }
    }
}

} // namespace
