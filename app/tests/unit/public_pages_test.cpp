// The public locations on the desktop: the address they lead to and the page that hands them to the browser.
#include "core/blocs/session/session_cubit.h"
#include "core/config/public_address.h"
#include "core/data/preferences_store.h"
#include "core/di/service_locator.h"
#include "core/utils/url_launcher.h"
#include "features/onboarding/data/session_repositories.h"
#include "features/public_pages/public_pages_module.h"
#include "features/public_pages/ui/browser_handoff_page.h"
#include "recording_launcher.h"
#include "run_task.h"

#include <supabase/client.h>

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvan;
using namespace Qt::Literals::StringLiterals;

// Each case loads its settings text into a fresh DotEnv and compares the fully encoded URL, so the
// joining slash and the query string are checked character by character.
TEST(PublicAddressTest, TheSettingWinsAndTheBackendAddressServesOtherwise)
{
    struct Case
    {
        const char *why;
        QString envText;
        QString expected;
    };
    const QString location = u"/upload/ticket/42?companyId=7&token=a.b-c"_s;
    for (const Case &c :
         {Case{"own setting", u"SUPABASE_URL=http://stack:1\nKORVAN_PUBLIC_BASE_URL=https://shop.example/"_s,
               u"https://shop.example/upload/ticket/42?companyId=7&token=a.b-c"_s},
          Case{"blank setting", u"SUPABASE_URL=http://stack:1\nKORVAN_PUBLIC_BASE_URL=  "_s,
               u"http://stack:1/upload/ticket/42?companyId=7&token=a.b-c"_s},
          Case{"under a folder", u"KORVAN_PUBLIC_BASE_URL=https://x.example/korvan//"_s,
               u"https://x.example/korvan/upload/ticket/42?companyId=7&token=a.b-c"_s}}) {
        DotEnv env;
        env.loadFromText(c.envText);
        EXPECT_EQ(resolvePublicAddress(env).page(location).toString(QUrl::FullyEncoded), c.expected) << c.why;
    }
}

// Puts the address and a recording launcher into the service locator, since the tests hand neither
// of them to the router or the page.
class PublicRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sl().registerSingleton<PublicAddress>(std::make_shared<PublicAddress>(QUrl(u"https://shop.example"_s)));
        sl().registerSingleton<UrlLauncher>(m_launcher);
        auto client =
            std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s, supabase::ClientOptions{});
        korvan::testing::runTask(client->initialize());
        auto repository = SessionRepositories::over(client, [] { return std::optional<QString>(); });
        m_session = std::make_shared<SessionCubit>(client, repository.loads(),
                                                   std::make_shared<PreferencesStore>(m_dir.filePath(u"prefs.json"_s)));
        // The session settles asynchronously, so the wait makes sure that each router starts with
        // a signed-out visitor. A failure here keeps the test body from running.
        ASSERT_TRUE(
            korvan::testing::waitUntil([this] { return m_session->state().status == SessionStatus::unauthenticated; }));
    }
    // The locator outlives a single test; without the reset, the next SetUp would meet the
    // registrations of this one.
    void TearDown() override { sl().reset(); }

    // Declared before the session, so the folder with the preferences file is removed after the
    // session is gone.
    QTemporaryDir m_dir;
    // The locator holds the same object, so a test can set its answer and read what was opened.
    std::shared_ptr<korvan::testing::RecordingLauncher> m_launcher =
        std::make_shared<korvan::testing::RecordingLauncher>();
    std::shared_ptr<SessionCubit> m_session;
};

TEST_F(PublicRoutesTest, EachPublicRouteOpensItsLocationOnThePublicAddressAndLeadsBack)
{
    AppRouter router(m_session, publicPagesModule().routes, u"/upload-success"_s);
    const QStringList locations{u"/upload/customer/42?companyId=7&token=t"_s, u"/financing/abc"_s,
                                u"/upload-success"_s};
    for (const QString &location : locations) {
        SCOPED_TRACE(location.toStdString());
        // Drops what the start page or the previous pass recorded, so the counts below belong to
        // this location alone.
        m_launcher->opened.clear();
        router.push(location);
        auto *page = qobject_cast<BrowserHandoffPage *>(router.currentPage());
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(m_launcher->opened.size(), 1);
        EXPECT_EQ(m_launcher->opened.first().toString(QUrl::FullyEncoded), u"https://shop.example"_s + location);
        EXPECT_EQ(page->statusText(), BrowserHandoffPage::kOpened);
        page->openAgainButton()->click();
        EXPECT_EQ(m_launcher->opened.size(), 2);
        page->backButton()->click();
        EXPECT_EQ(router.location(), u"/upload-success"_s);
    }
}

TEST_F(PublicRoutesTest, ABrowserThatDoesNotOpenLeavesTheAddressToCopy)
{
    // Set before the router exists, because the start location is handed to the browser while the
    // router is being built.
    m_launcher->answer = false;
    AppRouter router(m_session, publicPagesModule().routes, u"/financing/abc"_s);
    auto *page = qobject_cast<BrowserHandoffPage *>(router.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->statusText(), BrowserHandoffPage::kNotOpened);
    const auto *shown = page->findChild<QLabel *>(u"browserHandoffAddress"_s);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), u"https://shop.example/financing/abc"_s);
}
