/*
 * Follows the version table through the update overlay, checks who may read and write that table,
 * and runs the manual check with and without a backend. The fixture gives each test a platform key
 * and a fixed application version, and writes rows through a superuser session because signed-in
 * users are refused. In the live test a row change reaches the cubit over realtime, the cubit runs
 * the counted check, and the resulting verdict decides whether the checker shows its layer. That
 * test waits for the stream to join before the first write and for running checks to end before it
 * pauses.
 */
#include "core/di/service_locator.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/update/global_update_checker.h"
#include "core/update/update_cubit.h"
#include "core/update/update_prompt_helper.h"
#include "core/update/version_check_service.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"

#include "stack_testing.h"

#include <supabase/client.h>
#include <supabase/exceptions.h>
#include <supabase/realtime.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QUuid>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Lets the event loop run for a while: for what must NOT happen after a change.
void settle(std::chrono::milliseconds span)
{
    (void)testing::waitUntil([] { return false; }, span);
}

// The installation's version check, counting the checks on their way. Everything it uses is its own: a check can
// still be on its way when the holder that started it is gone.
QCoro::Task<std::optional<UpdateInfo>> countedCheck(std::shared_ptr<supabase::Client> client, QString platform,
                                                    std::shared_ptr<int> running)
{
    // Raised before the first suspension, so a check counts from the moment it is started. The
    // guard lowers it again on return, on an exception and when the coroutine is destroyed.
    ++*running;
    const auto done = qScopeGuard([running] { --*running; });
    // The temporary service lives until the awaited check has finished, since it belongs to the
    // same full expression.
    co_return co_await VersionCheckService(client, platform).checkUpdate();
}

// The table is the whole installation's, so each test works on a platform key of its own: the rows it
// writes are never another test's, and this build's own key ("linux") is never touched.
class UpdateOverlayOnStack : public testing::StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        // Id128 gives 32 hex digits without dashes; the first 12 make a key of 17 characters such
        // as "test-" followed by the digits.
        m_platform = u"test-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_before = QCoreApplication::applicationVersion();
        // The version belongs to the whole process, so the old one is kept for TearDown. At 2.7.1
        // a minimum of 2.0.0 is met and a latest of 2.8.0 is newer.
        QCoreApplication::setApplicationVersion(u"2.7.1+96"_s);
        const testing::TestTenant shop = testing::StackAdmin(m_stack).createTenant(u"updates"_s);
        m_client = testing::signedInClient(m_stack, shop.user.email, shop.user.password);
        m_sql = std::make_unique<testing::SuperuserSession>(m_stack);
    }

    void TearDown() override
    {
        // Null when SetUp returned early without a stack; there is then no row to remove.
        if (m_sql)
            m_sql->query("delete from public.app_config where platform = $1", {m_platform});
        QCoreApplication::setApplicationVersion(m_before);
    }

    // Replaces the row in two statements, so a follower can be told of two changes and may find no
    // row between them.
    void setRow(const QString &minimum, const QString &latest)
    {
        m_sql->query("delete from public.app_config where platform = $1", {m_platform});
        m_sql->query("insert into public.app_config (platform, min_version, latest_version, download_url,"
                     " installer_sha256) values ($1, $2, $3, 'https://updates.example/KorvanSetup.exe', $4)",
                     {m_platform, minimum, latest, u"0"_s.repeated(64)});
    }

    // Polled while the stream is being set up: false while there is no channel yet, and until the
    // first one reports that it is subscribed.
    [[nodiscard]] bool streamJoined() const
    {
        const auto channels = m_client->realtime().channels();
        return !channels.isEmpty() && channels.first()->status() == supabase::ChannelStatus::subscribed;
    }

    QString m_platform;
    QString m_before;
    std::shared_ptr<supabase::Client> m_client;
    std::unique_ptr<testing::SuperuserSession> m_sql;
};

TEST_F(UpdateOverlayOnStack, FollowsTheTableLiveAndCatchesUpOnResume)
{
    // Copied into locals so that the check's lambda holds them itself and does not reach into the
    // fixture.
    const QString platform = m_platform;
    const std::shared_ptr<supabase::Client> client = m_client;
    const auto running = std::make_shared<int>(0);
    // The installer passed in finishes at once, so nothing is downloaded or started by the test.
    auto cubit = std::make_shared<UpdateCubit>(
        m_client, [client, platform, running] { return countedCheck(client, platform, running); },
        [](QString, QString, AutoUpdateService::Progress) -> QCoro::Task<> { co_return; }, UpdateCubit::kOverlayTexts);
    auto lifecycle = std::make_shared<AppLifecycle>();
    auto *content = new QPushButton(u"pagina"_s);
    auto checker = std::make_unique<GlobalUpdateChecker>(content, cubit, lifecycle);
    // Releases the checker before the cubit it was given, then runs the loop for 50 ms so that
    // work still queued can end while the client exists.
    const auto stop = qScopeGuard([&] {
        checker.reset();
        cubit.reset();
        settle(std::chrono::milliseconds(50));
    });
    // A row written before the subscription stands might not arrive as a live change, and the wait
    // below would then time out.
    ASSERT_TRUE(testing::waitUntil([this] { return streamJoined(); }));
    EXPECT_FALSE(checker->isLayerShown());

    setRow(u"2.0.0"_s, u"2.8.0"_s);
    // The message is built only on failure. It asks the table directly, which tells a missing live
    // event apart from a check that finds no update.
    ASSERT_TRUE(testing::waitUntil([&] { return checker->isLayerShown(); }))
        << "an optional version, live; verdict seen: " << cubit->state().verdict.has_value()
        << ", direct check: " << testing::runTask(VersionCheckService(client, platform).checkUpdate()).has_value();
    EXPECT_EQ(cubit->state().verdict->type, UpdateType::optional);
    cubit->postpone();
    EXPECT_FALSE(checker->isLayerShown());

    setRow(u"2.0.0"_s, u"2.8.0"_s); // the same version written again
    // This can hold before the rewrite has arrived, since the state was already dismissed, so the
    // settling time after it gives the change room to do harm.
    ASSERT_TRUE(testing::waitUntil([&] { return cubit->state().verdict && cubit->state().dismissed; }));
    settle(std::chrono::milliseconds(300));
    EXPECT_FALSE(checker->isLayerShown()) << "a postponed version stays postponed";

    // The postponement belonged to 2.8.0, so 2.9.0 is offered again although the minimum has not
    // moved.
    setRow(u"2.0.0"_s, u"2.9.0"_s);
    ASSERT_TRUE(testing::waitUntil([&] { return checker->isLayerShown(); })) << "a newer version is offered again";

    // Paused, the overlay stops following; the mandatory row written meanwhile is found on resume. A check still on
    // its way at the pause would read that row when it arrives, so the pause waits for the last one: each write
    // above is two changes, and the layer shows with the first one's check.
    ASSERT_TRUE(testing::waitUntil([&] { return *running == 0; }));
    cubit->postpone();
    cubit->lifecycleChanged(AppLifecycleState::paused);
    EXPECT_FALSE(cubit->isFollowing());
    // The minimum 2.9.0 is now above the running 2.7.1, which makes the update mandatory.
    setRow(u"2.9.0"_s, u"2.9.0"_s);
    settle(std::chrono::milliseconds(300));
    EXPECT_FALSE(checker->isLayerShown());
    cubit->lifecycleChanged(AppLifecycleState::resumed);
    // The same 2.9.0 was postponed a moment ago as optional; as a mandatory update it is shown all
    // the same, and the page beneath is disabled.
    ASSERT_TRUE(testing::waitUntil([&] { return checker->isLayerShown(); }));
    EXPECT_EQ(cubit->state().verdict->type, UpdateType::mandatory);
    EXPECT_FALSE(content->isEnabled());
}

TEST_F(UpdateOverlayOnStack, TheVersionTableIsReadByEveryoneAndWrittenByNoUser)
{
    setRow(u"1.0"_s, u"1.0"_s);
    const auto rows =
        testing::runTask(m_client->from(u"app_config"_s).select(u"platform"_s).eq(u"platform"_s, m_platform).execute());
    EXPECT_EQ(rows.rows().size(), 1);
    // Carries just the publishable key and no session, as a program does before sign-in.
    const auto anonymous =
        std::make_shared<supabase::Client>(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
    EXPECT_EQ(
        testing::runTask(anonymous->from(u"app_config"_s).select(u"platform"_s).eq(u"platform"_s, m_platform).execute())
            .rows()
            .size(),
        1)
        << "a program too old to sign in must still learn it";
    EXPECT_THROW((void)testing::runTask(m_client->from(u"app_config"_s)
                                            .insert(QJsonObject{{"platform", m_platform}, {"min_version", "99.0"}})
                                            .execute()),
                 supabase::PostgrestException);
    // Being refused differs from an update that matches no visible row, which would end without an
    // error; here the exception itself is required.
    EXPECT_THROW((void)testing::runTask(m_client->from(u"app_config"_s)
                                            .update(QJsonObject{{"min_version", "99.0"}})
                                            .eq(u"platform"_s, m_platform)
                                            .execute()),
                 supabase::PostgrestException);
    // Read through the superuser session, so the value is the stored one whatever the user's
    // client may see.
    EXPECT_EQ(m_sql->query("select min_version from public.app_config where platform = $1", {m_platform}),
              QList<QStringList>({{u"1.0"_s}}))
        << "a signed-in user cannot raise the minimum version";
}

TEST_F(UpdateOverlayOnStack, AManualCheckThatCannotReachTheBackendSaysSo)
{
    struct Case
    {
        const char *name;
        bool reachable;
        QString startsWith;
        KorvanIcon icon;
    };
    // The build part is not shown: "2.7.1+96" appears as v2.7.1.
    const Case cases[] = {
        {"up to date", true, u"Korvan è aggiornato all'ultima versione disponibile (v2.7.1)."_s, KorvanIcon::check},
        {"backend unreachable", false, u"Impossibile verificare gli aggiornamenti: "_s, KorvanIcon::error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        supabase::ClientOptions options;
        // The unreachable client has no session to renew, and the two-second limit keeps the
        // failing case short.
        options.autoRefreshToken = false;
        options.requestTimeout = std::chrono::milliseconds(2000);
        // The helper takes no client as a parameter, so the one it should use is registered in the
        // service locator before the call.
        sl().registerSingleton<supabase::Client>(
            c.reachable ? m_client
                        : std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s, options));
        // Clears the locator at the end of each pass, so the next case registers its own client.
        // The window is declared later and is therefore gone by then.
        const auto forget = qScopeGuard([] { sl().reset(); });
        QWidget window;
        window.resize(600, 400);
        window.show();
        // The task runs up to its first suspension before the call returns, so the waiting bar can
        // be looked at before the event loop turns.
        QCoro::Task<> check = UpdatePromptHelper::showManualUpdateCheck(&window);
        // While the backend is asked: the wait's bar, turning its spinner.
        const SnackBar *waiting = SnackBar::current(&window);
        ASSERT_NE(waiting, nullptr);
        EXPECT_EQ(waiting->text(), u"Verifica aggiornamenti in corso..."_s);
        const auto *spinner = qobject_cast<const ProgressSpinner *>(waiting->lead());
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(spinner->isSpinning());
        // Drives the check to its end; after this the current bar is the outcome, not the wait.
        testing::runTask(std::move(check));
        SnackBar *bar = SnackBar::current(&window);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->text().startsWith(c.startsWith)) << bar->text().toStdString();
        // The outcome's icon, white before the text.
        const auto *icon = qobject_cast<const QLabel *>(bar->lead());
        ASSERT_NE(icon, nullptr);
        // Pixmaps have no equality of their own, so both are compared as images, the expected one
        // drawn at the label's width.
        EXPECT_EQ(icon->pixmap().toImage(), korvanIconPixmap(c.icon, icon->width(), Qt::white).toImage());
        // Applies to the unreachable case alone. Its text does contain "aggiornamenti", which does
        // not match "aggiornato".
        EXPECT_FALSE(!c.reachable && bar->text().contains(u"aggiornato"_s)) << "a failure is never 'up to date'";
    }
}

} // namespace
} // namespace korvan
