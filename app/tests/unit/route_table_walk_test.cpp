// The whole route table of the program: every route opens a page of its own, never the not-found page.

#include "core/config/public_address.h"
#include "core/data/preferences_store.h"
#include "core/messaging/email_service.h"
#include "core/messaging/whatsapp_service.h"
#include "core/routes/app_router.h"
#include "core/routes/not_found_page.h"
#include "core/theme/theme_bloc.h"
#include "core/utils/url_launcher.h"
#include "features/public_pages/ui/browser_handoff_page.h"
#include "l10n/app_localizations.h"
#include "program_services.h"
#include "recording_launcher.h"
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
    static const QRegularExpression parameter(u":[A-Za-z]+"_s);
    QString location = route.path;
    location.replace(parameter, u"00000000-0000-4000-8000-000000000042"_s);
    return location;
}

class RouteTableWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client = std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s);
        registerProgramServices(client);
        sl().registerSingleton<PublicAddress>(std::make_shared<PublicAddress>(QUrl(u"https://shop.example"_s)));
        sl().registerSingleton<UrlLauncher>(launcher);
        // A stored sign-in whose load fails: the router then lets every page through, as signed in.
        session = sessionWithoutBackend(dir, true);
        sl().registerSingleton<SessionCubit>(session);
        // The program's own entries besides the features', as its start makes them.
        auto preferences = std::make_shared<PreferencesStore>(dir.filePath(u"walk-preferences.json"_s));
        sl().registerSingleton<PreferencesStore>(preferences);
        sl().registerLazySingleton<ThemeBloc>([preferences] { return std::make_shared<ThemeBloc>(preferences); });
        sl().registerLazySingleton<WhatsAppService>([this] { return std::make_shared<WhatsAppService>(client); });
        sl().registerLazySingleton<EmailService>([this] { return std::make_shared<EmailService>(client); });
        installAppLocalizations(host);
        host.resize(1200, 800);
        host.show();
    }
    void TearDown() override { sl().reset(); }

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
    int handedToTheBrowser = 0;
    for (const RouteDefinition &route : routes) {
        const QString location = locationOf(route);
        SCOPED_TRACE(location.toStdString());
        launcher->opened.clear();
        try {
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
            ASSERT_EQ(launcher->opened.size(), 1);
            EXPECT_EQ(launcher->opened.first().path(), QUrl(location).path());
        }
    }
    // The upload pages of customers and tickets, the financing page and the upload's thanks.
    EXPECT_GE(handedToTheBrowser, 3);
    router.go(u"/no-such-page"_s);
    EXPECT_NE(qobject_cast<NotFoundPage *>(router.currentPage()), nullptr);
}

} // namespace
