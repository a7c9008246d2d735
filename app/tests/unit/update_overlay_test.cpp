/*
 * Drives the update overlay, the lifecycle tracker and the manual update dialog as real Qt
 * widgets, while lambdas supply the version verdicts and the installer's outcome. In the fixture a
 * test stores a verdict in m_next and runs a check on the cubit; the overlay's state is then read
 * back through child widgets found by object name. Installs go the other way: a click reaches the
 * installer lambda, which records its arguments, reports progress and fails on request. The client
 * has to outlive the cubit and the checker, so teardown order matters. The last two tests build
 * their own objects and do not use the fixture.
 */
#include "core/data/app_exception.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/update/global_update_checker.h"
#include "core/update/manual_update_dialog.h"
#include "core/update/update_card.h"
#include "core/update/update_cubit.h"
#include "requests_in_flight.h"
#include "run_task.h"

#include <supabase/client.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Builds a verdict with a fixed minimum version and link, so that only the type, latest version
// and checksum vary. The default checksum is "ab" repeated 32 times, 64 characters, the length of
// a SHA-256 digest in hex; an empty string stands for a release published without one.
UpdateInfo verdict(UpdateType type, QString latest, QString sha = u"ab"_s.repeated(32))
{
    return {.type = type,
            .latestVersion = std::move(latest),
            .minVersion = u"2.0.0"_s,
            .downloadUrl = u"https://updates.example/KorvanSetup.exe"_s,
            .installerSha256 = std::move(sha)};
}

// The overlay with a version check and an installer played by the test.
class UpdateOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        supabase::ClientOptions options;
        options.autoRefreshToken = false;
        // Nothing listens there: the table stream fails and is only logged.
        m_client = std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s, options);
        // Both lambdas capture the fixture and run later, so they read m_next and m_installFailure
        // as they stand at the time of the call. A test can therefore change the outcome between
        // two checks without building a new cubit.
        m_cubit = std::make_shared<UpdateCubit>(
            m_client,
            [this]() {
                return testing::atOnce([&]() -> std::optional<UpdateInfo> {
                    ++m_checks;
                    return m_next;
                });
            },
            [this](QString link, QString sha, AutoUpdateService::Progress progress) {
                return testing::atOnce([&] {
                    // The arguments are recorded before the failure is thrown, so a test can
                    // inspect them even for an install that fails.
                    m_installed = {link, sha};
                    progress(0.4, u"Scaricamento: 40% (0.4 MB di 1.0 MB)"_s);
                    // Taken while the installer is still running: this is the only moment at which
                    // a test can see the installing state, since the click may already have run
                    // through the whole install.
                    m_progressSeen = m_cubit->state();
                    // A null pointer means the install succeeds. The test is needed because
                    // std::rethrow_exception requires a non-null pointer.
                    if (m_installFailure)
                        std::rethrow_exception(m_installFailure);
                });
            },
            UpdateCubit::kOverlayTexts);
        m_lifecycle = std::make_shared<AppLifecycle>();
        m_content = new QPushButton(u"pagina"_s);
        m_checker = std::make_unique<GlobalUpdateChecker>(m_content, m_cubit, m_lifecycle);
        m_checker->resize(800, 600);
        m_checker->show();
    }

    // The stream leaves its channel on the event loop; the client goes only after that.
    void TearDown() override
    {
        // Requests still in flight are waited for first, then the checker goes before the cubit it
        // was built on. The final wait runs the event loop while m_client is still alive, because
        // the fixture's members are destroyed only after TearDown returns.
        EXPECT_TRUE(testing::waitForRequestsToEnd(*m_client));
        m_checker.reset();
        m_cubit.reset();
        QTest::qWait(20);
    }

    // Runs one check to its end with the given verdict; nullopt plays a check that finds nothing.
    // The verdict stays in m_next, so later checks the cubit starts by itself get the same answer.
    void checkWith(std::optional<UpdateInfo> next)
    {
        m_next = std::move(next);
        testing::runTask(m_cubit->check());
    }

    // Looks a child up by object name and type. findChild returns null when nothing matches and
    // the callers use the result at once, so renaming a widget in the overlay means changing the
    // name here too.
    template<typename W>
    W *find(const QString &name) const
    {
        return m_checker->findChild<W *>(name);
    }
    // isVisibleTo asks whether the widget would show if the checker did, so a widget counts as
    // hidden when it or a parent below the checker was hidden explicitly. The answer does not
    // depend on the window being exposed on a screen.
    [[nodiscard]] bool visible(const QString &name) const { return find<QWidget>(name)->isVisibleTo(m_checker.get()); }

    // Declared before the other members so that it is destroyed after them.
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<UpdateCubit> m_cubit;
    std::shared_ptr<AppLifecycle> m_lifecycle;
    QPushButton *m_content = nullptr;
    std::unique_ptr<GlobalUpdateChecker> m_checker;
    std::optional<UpdateInfo> m_next;
    // Counts calls of the check lambda, including those made without checkWith, such as the one at
    // start. Tests compare it with an earlier value or a lower bound, not an exact number.
    int m_checks = 0;
    // The link and checksum of the last installer call; empty means the installer was not reached.
    std::optional<std::pair<QString, QString>> m_installed;
    std::exception_ptr m_installFailure;
    UpdateState m_progressSeen;
};

// Follows one postponement through several checks: 2.1.0 is offered and postponed, stays hidden
// when reported again, and 2.2.0 brings the layer back. The close button then postpones 2.2.0, yet
// the same number shows again once its type is mandatory, so the type outweighs the remembered
// version.
TEST_F(UpdateOverlayTest, AnOptionalVersionPostponedStaysHiddenUntilANewerOne)
{
    EXPECT_GE(m_checks, 1) << "a verdict is asked for at start";
    // The check at start ran with m_next still empty, so there is no verdict to show yet.
    EXPECT_FALSE(m_checker->isLayerShown());
    checkWith(verdict(UpdateType::optional, u"2.1.0"_s));
    ASSERT_TRUE(m_checker->isLayerShown());
    EXPECT_FALSE(m_content->isEnabled());
    EXPECT_EQ(find<QLabel>(u"updateTitle"_s)->text(), u"Nuova Versione Disponibile"_s);
    EXPECT_EQ(find<QLabel>(u"updateMessage"_s)->text(),
              u"È disponibile la nuova versione 2.1.0. Puoi aggiornare subito oppure rimandare."_s);
    EXPECT_TRUE(visible(u"updateLater"_s));
    EXPECT_TRUE(visible(u"updateClose"_s));
    EXPECT_EQ(find<QToolButton>(u"updateClose"_s)->toolTip(), u"Chiudi e rimanda"_s);

    find<QPushButton>(u"updateLater"_s)->click();
    EXPECT_FALSE(m_checker->isLayerShown());
    EXPECT_TRUE(m_content->isEnabled());
    checkWith(verdict(UpdateType::optional, u"2.1.0"_s));
    EXPECT_FALSE(m_checker->isLayerShown()) << "the same version stays postponed";
    checkWith(verdict(UpdateType::optional, u"2.2.0"_s));
    EXPECT_TRUE(m_checker->isLayerShown()) << "a newer version is offered again";
    find<QToolButton>(u"updateClose"_s)->click();
    EXPECT_FALSE(m_checker->isLayerShown());
    // Postponing is for optional versions only.
    checkWith(verdict(UpdateType::mandatory, u"2.2.0"_s));
    EXPECT_TRUE(m_checker->isLayerShown());
}

TEST_F(UpdateOverlayTest, AMandatoryVersionBlocksWithoutAWayToPostpone)
{
    checkWith(verdict(UpdateType::mandatory, u"3.0.0"_s));
    ASSERT_TRUE(m_checker->isLayerShown());
    EXPECT_FALSE(m_content->isEnabled()) << "nothing below the layer can be used";
    EXPECT_EQ(find<QLabel>(u"updateTitle"_s)->text(), u"Aggiornamento Obbligatorio"_s);
    EXPECT_EQ(find<QLabel>(u"updateMessage"_s)->text(),
              u"La versione attuale non è più supportata (minima richiesta: 2.0.0). È necessario aggiornare "
              "all'ultima versione (3.0.0) per continuare a lavorare."_s);
    EXPECT_FALSE(visible(u"updateLater"_s));
    EXPECT_FALSE(visible(u"updateClose"_s));
    EXPECT_TRUE(visible(u"updateInstall"_s));
    // The buttons are hidden, so the cubit is called directly: it has to refuse the postponement
    // itself and not rely on the overlay offering no way to ask for it.
    m_cubit->postpone();
    EXPECT_TRUE(m_checker->isLayerShown());
    checkWith(std::nullopt);
    EXPECT_FALSE(m_checker->isLayerShown()) << "a check that finds nothing clears the verdict";
}

TEST_F(UpdateOverlayTest, InstallingShowsOnlyTheProgressAndAFailureOffersRetryAndBrowser)
{
    checkWith(verdict(UpdateType::optional, u"2.1.0"_s));
    m_installFailure = std::make_exception_ptr(AppException(u"Download fallito con codice di stato 500"_s));
    find<QPushButton>(u"updateInstall"_s)->click();
    // Checked right after the click, without running the event loop: the installer lambda has to
    // be reached within the click itself. Only the end of the install is waited for, further down.
    ASSERT_TRUE(m_installed);
    EXPECT_EQ(m_installed->first, u"https://updates.example/KorvanSetup.exe"_s);
    EXPECT_EQ(m_installed->second, u"ab"_s.repeated(32));
    EXPECT_TRUE(m_progressSeen.installing);
    EXPECT_EQ(m_progressSeen.progress, 0.4);
    ASSERT_TRUE(testing::waitUntil([this] { return !m_cubit->state().installing; }));
    // The text of an AppException appears with an "Exception: " prefix, while the InstallerRefused
    // text in the next test appears without one.
    EXPECT_EQ(find<QLabel>(u"updateError"_s)->text(),
              u"Errore durante l'aggiornamento automatico: Exception: Download fallito con codice di stato 500"_s);
    EXPECT_TRUE(visible(u"updateInstall"_s)) << "a retry";
    EXPECT_TRUE(visible(u"updateBrowser"_s));
    EXPECT_FALSE(visible(u"updateProgress"_s));
}

// Three cases in which a download must not be offered or started: the installer refused the file,
// the verdict has no checksum, and the verdict has no link. Unlike an ordinary failure, a refusal
// takes the install button away, leaving the browser as the way out.
TEST_F(UpdateOverlayTest, ARefusedOrUnpublishedChecksumLeavesOnlyTheBrowser)
{
    checkWith(verdict(UpdateType::mandatory, u"3.0.0"_s));
    m_installFailure = std::make_exception_ptr(InstallerRefused(u"Il file scaricato non corrisponde."_s));
    find<QPushButton>(u"updateInstall"_s)->click();
    ASSERT_TRUE(testing::waitUntil([this] { return !m_cubit->state().installing; }));
    EXPECT_FALSE(visible(u"updateInstall"_s));
    EXPECT_TRUE(visible(u"updateBrowser"_s));
    EXPECT_EQ(find<QLabel>(u"updateError"_s)->text(),
              u"Errore durante l'aggiornamento automatico: Il file scaricato non corrisponde."_s);

    // Cleared because the refused install above filled it; otherwise the checks below could not
    // tell an old call from a new one.
    m_installed.reset();
    checkWith(verdict(UpdateType::mandatory, u"3.0.1"_s, QString()));
    EXPECT_FALSE(visible(u"updateInstall"_s));
    EXPECT_TRUE(visible(u"updateBrowser"_s));
    EXPECT_EQ(find<QLabel>(u"updateError"_s)->text(), UpdateCubit::kNoChecksumText);
    // The install button is hidden, so install() is called directly to show that the cubit itself
    // stops before reaching the installer.
    testing::runTask(m_cubit->install());
    EXPECT_FALSE(m_installed) << "no checksum, nothing downloaded";

    // This verdict keeps its default checksum, so the empty link is the only thing that can stop
    // the install.
    UpdateInfo noLink = verdict(UpdateType::mandatory, u"3.0.2"_s);
    noLink.downloadUrl.clear();
    checkWith(noLink);
    testing::runTask(m_cubit->install());
    EXPECT_FALSE(m_installed) << "an empty link does nothing";
}

TEST_F(UpdateOverlayTest, FollowsTheTableOnlyWhileTheProgramIsInFront)
{
    EXPECT_TRUE(m_cubit->isFollowing());
    const int before = m_checks;
    m_cubit->lifecycleChanged(AppLifecycleState::paused);
    EXPECT_FALSE(m_cubit->isFollowing());
    // Going from paused to inactive must not start the table stream again; only resumed does.
    m_cubit->lifecycleChanged(AppLifecycleState::inactive);
    EXPECT_FALSE(m_cubit->isFollowing());
    m_cubit->lifecycleChanged(AppLifecycleState::resumed);
    EXPECT_TRUE(m_cubit->isFollowing());
    EXPECT_TRUE(testing::waitUntil([this, before] { return m_checks > before; })) << "a check on resume";
    m_cubit->lifecycleChanged(AppLifecycleState::hidden);
    EXPECT_FALSE(m_cubit->isFollowing());
}

TEST(AppLifecycle, MinimisedPausesHiddenHidesAndAFocusChangeIsNeither)
{
    // The window is destroyed before the lifecycle and the list, as locals go in reverse order, so
    // its last report still finds a live list to append to.
    QList<AppLifecycleState> seen; // outlives the window, which reports its last hiding as it goes
    AppLifecycle lifecycle;
    QWidget window;
    QWidget other;
    window.show();
    lifecycle.watch(&window);
    // Connected after the window is shown and watched, so the list starts empty and holds only the
    // changes the test causes.
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged, &lifecycle,
                     [&seen](AppLifecycleState state) { seen.append(state); });
    other.show();
    other.activateWindow();
    window.activateWindow();
    EXPECT_TRUE(seen.isEmpty()) << "a focus change is neither a pause nor a resume";
    window.showMinimized();
    // Minimising and restoring are waited for, as the window system may deliver them later,
    // whereas hide() and show() must change the state before they return.
    ASSERT_TRUE(testing::waitUntil([&lifecycle] { return lifecycle.state() == AppLifecycleState::paused; }));
    window.showNormal();
    ASSERT_TRUE(testing::waitUntil([&lifecycle] { return lifecycle.state() == AppLifecycleState::resumed; }));
    window.hide();
    EXPECT_EQ(lifecycle.state(), AppLifecycleState::hidden);
    EXPECT_FALSE(lifecycle.isInForeground());
    window.show();
    EXPECT_EQ(lifecycle.state(), AppLifecycleState::resumed);
    // Compares the whole sequence, so a state reported twice or an extra one in between fails the
    // test even if the final state is right.
    EXPECT_EQ(seen, QList({AppLifecycleState::paused, AppLifecycleState::resumed, AppLifecycleState::hidden,
                           AppLifecycleState::resumed}));
}

// Runs the same dialog once per type. The message has to show the table's version unaltered, so
// "v1.5.0+12" comes out as "vv1.5.0+12" behind the dialog's own v. The later button and the effect
// of reject() both depend on the type: a mandatory dialog stays visible after reject().
TEST(ManualUpdateDialog, ShowsBothVersionsAndOnlyAnOptionalOneCanBeLeftForLater)
{
    supabase::ClientOptions options;
    options.autoRefreshToken = false;
    const auto client = std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s, options);
    for (const UpdateType type : {UpdateType::optional, UpdateType::mandatory}) {
        const bool optional = type == UpdateType::optional;
        SCOPED_TRACE(optional ? "optional" : "mandatory");
        ManualUpdateDialog dialog(verdict(type, u"v1.5.0+12"_s), u"v1.4.2"_s,
                                  std::make_shared<UpdateCubit>(client, UpdateCubit::kDialogTexts));
        dialog.show();
        const QString message = dialog.findChild<QLabel *>(u"updateMessage"_s)->text();
        EXPECT_TRUE(message.contains(u"Versione installata: <b>v1.4.2</b>"_s)) << message.toStdString();
        EXPECT_TRUE(message.contains(u">vv1.5.0+12</b>"_s)) << "the table's text after a v of its own";
        EXPECT_TRUE(message.contains(optional ? u"Vuoi scaricare e installare l'aggiornamento adesso?"_s
                                              : u"La versione attuale non è più supportata. Aggiorna all'ultima "
                                                "versione per continuare a lavorare."_s));
        EXPECT_EQ(dialog.findChild<QPushButton *>(u"updateLater"_s)->isVisibleTo(&dialog), optional);
        dialog.reject();
        EXPECT_EQ(dialog.isVisible(), !optional);
    }
}

} // namespace
} // namespace korvan
