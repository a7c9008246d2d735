#include "core/blocs/session/session_cubit.h"
#include "core/data/core_repository.h"
#include "core/data/preferences_store.h"
#include "core/root/korvan_app.h"
#include "core/root/root_providers.h"
#include "core/screens/startup_screens.h"
#include "core/theme/theme_bloc.h"
#include "l10n/app_localizations.h"

#include "stack_support.h"

#include <supabase/client.h>

#include <QDateTime>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvan {
namespace {

// A remembered sign-in and a backend address where nobody listens: the load fails at its first read.
class KorvanAppWithoutBackend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString sessionFile = m_dir.filePath(QStringLiteral("auth_session.json"));
        supabase::Session remembered;
        remembered.accessToken = QStringLiteral("token");
        remembered.refreshToken = QStringLiteral("refresh");
        remembered.expiresAt = QDateTime::currentSecsSinceEpoch() + 24 * 3600;
        remembered.user.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
        supabase::auth::saveSession(sessionFile, remembered);

        supabase::ClientOptions options;
        options.sessionStoragePath = sessionFile;
        options.autoRefreshToken = false;
        m_client = std::make_shared<supabase::Client>(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("key"),
                                                      options);
        testing::await(m_client->initialize());
        auto repository = std::make_shared<CoreRepository>(m_client, [] { return std::optional<QString>(); });
        auto preferences = std::make_shared<PreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
        const std::shared_ptr<supabase::Client> client = m_client;
        m_providers = std::make_shared<RootProviders>();
        m_providers->provide<ThemeBloc>([preferences] { return std::make_shared<ThemeBloc>(preferences); });
        m_providers->provide<SessionCubit>([client, repository, preferences] {
            return std::make_shared<SessionCubit>(client, repository, preferences);
        });
    }

    QTemporaryDir m_dir;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<RootProviders> m_providers;
};

TEST_F(KorvanAppWithoutBackend, ShowsLoadingThenTheErrorScreenWhoseButtonRetries)
{
    KorvanApp app(m_providers);
    EXPECT_TRUE(qobject_cast<LoadingScreen *>(app.currentScreen()));
    EXPECT_FALSE(m_providers->read<SessionCubit>()->state().isMobileDevice);
    EXPECT_EQ(app.locale().language(), QLocale::Italian);
    EXPECT_NE(AppLocalizations::of(app.currentScreen()), nullptr);

    ASSERT_TRUE(testing::waitUntil([&app] { return qobject_cast<SessionErrorScreen *>(app.currentScreen()); }));
    auto *error = qobject_cast<SessionErrorScreen *>(app.currentScreen());
    EXPECT_EQ(error->message(), QStringLiteral("Si è verificato un errore di connessione imprevisto."));

    QPushButton *retry = nullptr;
    for (QPushButton *button : error->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Riprova a connetterti"))
            retry = button;
    ASSERT_NE(retry, nullptr);
    retry->click();
    EXPECT_TRUE(qobject_cast<LoadingScreen *>(app.currentScreen()));
    EXPECT_TRUE(testing::waitUntil([&app] { return qobject_cast<SessionErrorScreen *>(app.currentScreen()); }));
}

TEST(SessionErrorScreen, WithoutAMessageShowsTheFallback)
{
    SessionErrorScreen screen;
    screen.setMessage(std::nullopt);
    EXPECT_EQ(screen.message(), QStringLiteral("Errore nella connessione"));
    screen.setMessage(QString());
    EXPECT_EQ(screen.message(), QStringLiteral("Errore nella connessione"));
    screen.setMessage(QStringLiteral("Altro"));
    EXPECT_EQ(screen.message(), QStringLiteral("Altro"));
}

} // namespace
} // namespace korvan
