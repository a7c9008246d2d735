#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/blocs/unit_of_work.h"
#include "core/data/app_exception.h"
#include "core/data/preferences_store.h"
#include "core/di/service_locator.h"
#include "core/layout/app_menu.h"
#include "core/layout/app_shell.h"
#include "core/layout/app_version_label.h"
#include "core/root/korvan_app.h"
#include "core/root/main_window_notices.h"
#include "core/root/program_closer.h"
#include "core/root/root_providers.h"
#include "core/routes/app_router.h"
#include "core/screens/startup_screens.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/theme/theme_bloc.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/blocs/auth_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/onboarding/data/session_repositories.h"
#include "l10n/app_localizations.h"

#include "desktop_theme_double.h"
#include "holder_test_support.h"
#include "pending_answer.h"
#include "stack_testing.h"

#include <supabase/client.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "program_services.h"
#include "requests_in_flight.h"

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
        testing::runTask(m_client->initialize());
        auto repository = SessionRepositories::over(m_client, [] { return std::optional<QString>(); });
        auto preferences = std::make_shared<PreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
        const std::shared_ptr<supabase::Client> client = m_client;
        m_providers = std::make_shared<RootProviders>();
        m_providers->provide<ThemeBloc>([preferences] { return std::make_shared<ThemeBloc>(preferences); });
        m_providers->provide<SessionCubit>([client, repository, preferences] {
            return std::make_shared<SessionCubit>(client, repository.loads(), preferences);
        });
        testing::registerProgramServices(m_client);
    }
    void TearDown() override
    {
        EXPECT_TRUE(testing::waitForRequestsToEnd(*m_client));
        sl().reset();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<RootProviders> m_providers;
};

// The routed pages wait for the session's first load: a page built before would start from an empty session.
TEST_F(KorvanAppWithoutBackend, BuildsNoRoutedPageWhileTheSessionLoadsNorWhenTheLoadFails)
{
    KorvanApp app(m_providers);
    ASSERT_TRUE(qobject_cast<LoadingScreen *>(app.currentScreen()));
    EXPECT_EQ(app.findChild<QWidget *>(QStringLiteral("routerContent")), nullptr);
    ASSERT_TRUE(testing::waitUntil([&app] { return qobject_cast<SessionErrorScreen *>(app.currentScreen()); }));
    EXPECT_EQ(app.findChild<QWidget *>(QStringLiteral("routerContent")), nullptr);
}

// A unit of work whose end the test gives by hand.
// The answer is held by a shared owner: a unit of work takes values whose kind it knows, never a task itself.
QCoro::Task<int> passedOn(std::shared_ptr<QCoro::Task<int>> answer)
{
    co_return co_await std::move(*answer);
}

// The window the root is placed in is the program's main window: its close waits for the work on its way.
TEST_F(KorvanAppWithoutBackend, ItsWindowClosesOnlyAfterTheWorkOnItsWay)
{
    QWidget window;
    new KorvanApp(m_providers, &window);
    window.show();
    testing::PendingAnswers<int> answer;
    const QCoro::Task<int> unit = unitOfWork(passedOn, std::make_shared<QCoro::Task<int>>(answer.next()));
    window.close();
    testing::letAnswersArrive();
    EXPECT_TRUE(window.isVisible());
    answer.resolve(0, 1);
    EXPECT_TRUE(testing::waitUntil([&window] { return !window.isVisible(); }));
}

// The program's sign-out waits for the work on its way as its window's close does.
TEST_F(KorvanAppWithoutBackend, ItsSignOutWaitsForTheWorkOnItsWay)
{
    QWidget window;
    auto *app = new KorvanApp(m_providers, &window);
    window.show();
    ASSERT_TRUE(testing::waitUntil([app] { return qobject_cast<SessionErrorScreen *>(app->currentScreen()); }));
    testing::PendingAnswers<int> answer;
    const QCoro::Task<int> unit = unitOfWork(passedOn, std::make_shared<QCoro::Task<int>>(answer.next()));
    launch(m_providers->read<SessionCubit>()->signOut());
    testing::letAnswersArrive();
    EXPECT_TRUE(m_client->auth().currentSession()) << "signed out with the work on its way";
    EXPECT_TRUE(app->closer()->savingNotice());
    answer.resolve(0, 1);
    EXPECT_TRUE(testing::waitUntil([this] { return !m_client->auth().currentSession(); }));
}

// The window the root is placed in is the program's main window: the notices of work that outlived its page are
// told on it.
TEST_F(KorvanAppWithoutBackend, ItsWindowTellsTheNoticesOfWorkThatOutlivedItsPage)
{
    QWidget window;
    new KorvanApp(m_providers, &window);
    window.show();
    sl().get<MainWindowNotices>()->tell(QStringLiteral("Spedizione salvata"), kSnackGreen);
    const SnackBar *bar = SnackBar::current(&window);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), QStringLiteral("Spedizione salvata"));
}

TEST_F(KorvanAppWithoutBackend, ShowsLoadingThenTheErrorScreenWhoseButtonRetries)
{
    KorvanApp app(m_providers);
    EXPECT_TRUE(qobject_cast<LoadingScreen *>(app.currentScreen()));
    // The error screen is built only when a load fails.
    EXPECT_EQ(app.findChild<SessionErrorScreen *>(), nullptr);
    EXPECT_FALSE(m_providers->read<SessionCubit>()->state().isMobileDevice);
    EXPECT_EQ(app.locale().language(), QLocale::Italian);
    EXPECT_NE(AppLocalizations::of(app.currentScreen()), nullptr);

    ASSERT_TRUE(testing::waitUntil([&app] { return qobject_cast<SessionErrorScreen *>(app.currentScreen()); }));
    auto *error = qobject_cast<SessionErrorScreen *>(app.currentScreen());
    // Nobody listens at the address: the user reads that the server cannot be reached, not the driver's text.
    EXPECT_EQ(error->message(), kServerUnreachableText);

    QPushButton *retry = nullptr;
    for (QPushButton *button : error->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Riprova a connetterti"))
            retry = button;
    ASSERT_NE(retry, nullptr);
    retry->click();
    EXPECT_TRUE(qobject_cast<LoadingScreen *>(app.currentScreen()));
    EXPECT_TRUE(testing::waitUntil([&app] { return qobject_cast<SessionErrorScreen *>(app.currentScreen()); }));
}

// The colour an icon is drawn in: that of its most opaque pixel.
QRgb iconColour(const QIcon &icon)
{
    const QImage image = icon.pixmap(24, 24).toImage();
    QRgb strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > qAlpha(strongest))
                strongest = image.pixel(x, y);
    return qRgb(qRed(strongest), qGreen(strongest), qBlue(strongest));
}

// What the shell and a text field show of the theme in force: colours they bake into style sheets and icons.
struct DrawnColours
{
    QRgb divider, drawerButton, menuEntryText, menuEntryIcon, fieldLabel, fieldText;
    bool operator==(const DrawnColours &) const = default;
};

void PrintTo(const DrawnColours &c, std::ostream *os)
{
    *os << std::hex << "divider " << c.divider << ", drawer button " << c.drawerButton << ", menu entry text "
        << c.menuEntryText << ", menu entry icon " << c.menuEntryIcon << ", field label " << c.fieldLabel
        << ", field text " << c.fieldText;
}

DrawnColours expectedColours(const KorvanTheme &theme)
{
    const KorvanThemeContext context(theme);
    QColor divider = context.secondaryText();
    divider.setAlphaF(0.2f);
    return {divider.rgba(),
            context.primaryText().rgb(),
            context.primaryText().rgb(),
            context.primaryText().rgb(),
            context.secondaryText().rgb(),
            context.primaryText().rgb()};
}

DrawnColours drawnColours(const AppShell &shell, const KorvanTextField &field)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *divider = shell.findChild<QWidget *>(QStringLiteral("shellDivider"));
    auto *entry = shell.drawerMenu()->findChild<QAbstractButton *>(QStringLiteral("menu_settings"));
    auto *label = field.findChild<QLabel *>();
    for (QWidget *widget : {divider, static_cast<QWidget *>(entry), static_cast<QWidget *>(label), field.editor()})
        widget->ensurePolished();
    return {divider->palette().color(QPalette::Window).rgba(),
            iconColour(shell.findChild<QToolButton *>(QStringLiteral("drawerButton"))->icon()),
            entry->palette().color(QPalette::ButtonText).rgb(),
            iconColour(entry->icon()),
            label->palette().color(QPalette::WindowText).rgb(),
            field.editor()->palette().color(QPalette::Text).rgb()};
}

TEST_F(KorvanAppWithoutBackend, TheShellAndTextFieldsFollowAThemeChangeWhileShown)
{
    KorvanApp app(m_providers);
    const std::shared_ptr<ThemeBloc> theme = m_providers->read<ThemeBloc>();
    const auto switchTo = [theme](AppThemeMode mode) {
        theme->add(ChangeThemeEvent{mode});
        return testing::waitUntil([theme, mode] { return theme->state().mode == mode; });
    };
    ASSERT_TRUE(switchTo(AppThemeMode::light));
    QWidget *content = app.router().content();
    AppShell shell(app.router(), content);
    KorvanTextField field({.label = QStringLiteral("Email")}, content);
    ASSERT_NE(shell.drawerMenu(), nullptr);
    EXPECT_EQ(drawnColours(shell, field), expectedColours(korvanLightTheme()));

    ASSERT_TRUE(switchTo(AppThemeMode::dark));
    EXPECT_EQ(drawnColours(shell, field), expectedColours(korvanDarkTheme()));
    ASSERT_TRUE(switchTo(AppThemeMode::light));
    EXPECT_EQ(drawnColours(shell, field), expectedColours(korvanLightTheme()));
}

// In the system mode the program follows the desktop while it runs: what is shown and what is built
// afterwards take the dark theme when the desktop turns dark, and the light one when it turns back.
TEST_F(KorvanAppWithoutBackend, TheSystemModeFollowsTheDesktopWhileShown)
{
    using testing::DesktopScheme;
    KorvanApp app(m_providers);
    ASSERT_EQ(m_providers->read<ThemeBloc>()->state().mode, AppThemeMode::system);
    // The desktop tells windows, so the program needs one.
    app.show();
    QWidget *content = app.router().content();
    AppShell shell(app.router(), content);
    KorvanTextField field({.label = QStringLiteral("Email")}, content);
    ASSERT_NE(shell.drawerMenu(), nullptr);
    ASSERT_EQ(drawnColours(shell, field), expectedColours(korvanLightTheme()));

    for (const DesktopScheme scheme : {DesktopScheme::dark, DesktopScheme::light}) {
        const KorvanTheme &expected = scheme == DesktopScheme::dark ? korvanDarkTheme() : korvanLightTheme();
        testing::switchDesktopScheme(scheme);
        EXPECT_EQ(QApplication::palette(), expected.palette);
        EXPECT_EQ(drawnColours(shell, field), expectedColours(expected));
        AppShell builtAfter(app.router(), content);
        KorvanTextField fieldAfter({.label = QStringLiteral("Password")}, content);
        EXPECT_EQ(drawnColours(builtAfter, fieldAfter), expectedColours(expected));
    }
}

TEST_F(KorvanAppWithoutBackend, TheLoadingAndErrorScreensKeepTheDefaultLookUnderTheDarkTheme)
{
    m_providers->read<ThemeBloc>()->add(ChangeThemeEvent{AppThemeMode::dark});
    KorvanApp app(m_providers);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), korvanDarkTheme().pageBackground);
    const QColor defaultWindow = QApplication::style()->standardPalette().color(QPalette::Window);
    auto *loading = qobject_cast<LoadingScreen *>(app.currentScreen());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->palette().color(QPalette::Window), defaultWindow);
    ASSERT_TRUE(testing::waitUntil([&app] { return qobject_cast<SessionErrorScreen *>(app.currentScreen()); }));
    EXPECT_EQ(app.currentScreen()->palette().color(QPalette::Window), defaultWindow);
}

// Nobody signed in: the session settles on the sign-in page before the program's window holds the root,
// and the window still takes the program's title once it is shown.
// A long form scrolled with the wheel: the pointer crosses a combo box and a spin box, which keep their values while
// the page moves; once clicked into, the control takes the wheel as usual.
TEST_F(KorvanAppWithoutBackend, TheWheelScrollsThePageOverAFieldWithoutTheFocus)
{
    KorvanApp app(m_providers);
    QScrollArea page;
    page.resize(400, 300);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    // Where the user typed last: the page's other fields have no focus.
    auto *note = new QLineEdit(form);
    column->addWidget(note);
    column->addSpacing(200);
    auto *store = new QComboBox(form);
    store->addItems({QStringLiteral("Roma"), QStringLiteral("Milano")});
    column->addWidget(store);
    auto *quantity = new QSpinBox(form);
    quantity->setValue(3);
    column->addWidget(quantity);
    column->addSpacing(1200);
    page.setWidget(form);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    note->setFocus();
    QScrollBar *bar = page.verticalScrollBar();

    // A turn of the wheel handed to the control under the pointer.
    const auto turnOver = [](QWidget *control) {
        const QPointF centre(control->rect().center());
        QWheelEvent turn(centre, control->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(control, &turn);
        QCoreApplication::processEvents();
    };
    // Neither takes the focus from the wheel, which would hand them its turns.
    EXPECT_EQ(store->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(quantity->focusPolicy(), Qt::StrongFocus);
    for (QWidget *control : std::initializer_list<QWidget *>{store, quantity}) {
        const int before = bar->value();
        turnOver(control);
        EXPECT_GT(bar->value(), before) << control->metaObject()->className();
    }
    EXPECT_EQ(store->currentText(), QStringLiteral("Roma"));
    EXPECT_EQ(quantity->value(), 3);

    quantity->setFocus();
    const int before = bar->value();
    turnOver(quantity);
    EXPECT_EQ(quantity->value(), 2);
    EXPECT_EQ(bar->value(), before);
}

TEST(KorvanAppTitle, TheWindowShowsTheProgramsTitleWhenTheSessionSettledFirst)
{
    QTemporaryDir dir;
    supabase::ClientOptions options;
    options.sessionStoragePath = dir.filePath(QStringLiteral("auth_session.json"));
    options.autoRefreshToken = false;
    auto client =
        std::make_shared<supabase::Client>(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("key"), options);
    testing::runTask(client->initialize());
    auto repository = SessionRepositories::over(client, [] { return std::optional<QString>(); });
    auto preferences = std::make_shared<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json")));
    auto providers = std::make_shared<RootProviders>();
    providers->provide<ThemeBloc>([preferences] { return std::make_shared<ThemeBloc>(preferences); });
    providers->provide<SessionCubit>([client, repository, preferences] {
        return std::make_shared<SessionCubit>(client, repository.loads(), preferences);
    });
    // The sign-in page takes its holder from the registry, as every route does.
    sl().registerSingleton<AuthCubit>(
        std::make_shared<AuthCubit>(client, std::make_shared<StaffRepository>(client), [] {}));
    const auto forget = qScopeGuard([] { sl().reset(); });

    auto *app = new KorvanApp(providers);
    const std::shared_ptr<SessionCubit> session = providers->read<SessionCubit>();
    ASSERT_TRUE(testing::waitUntil([session] { return session->state().status == SessionStatus::unauthenticated; }));
    QWidget window;
    window.setWindowTitle(QStringLiteral("korvan"));
    app->setParent(&window);
    window.show();
    EXPECT_TRUE(testing::waitUntil([&window] { return window.windowTitle() == KorvanApp::kTitle; }));
}

TEST(LoadingScreen, TurnsACircularIndicator)
{
    LoadingScreen screen;
    screen.resize(400, 400);
    screen.show();
    auto *spinner = screen.findChild<ProgressSpinner *>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->width(), spinner->height());
    const QImage first = spinner->grab().toImage();
    EXPECT_TRUE(testing::waitUntil([spinner, first] { return spinner->grab().toImage() != first; }))
        << "the indicator does not turn";
}

struct VersionCase
{
    QString running;
    QString full, compactTip;
};

TEST(AppVersionLabel, ShowsTheRunningProgramsVersionWithoutTheBuildNumber)
{
    const QString before = QCoreApplication::applicationVersion();
    for (const VersionCase &c : {VersionCase{QStringLiteral("2.7.1+96"), QStringLiteral("Korvan v2.7.1"),
                                             QStringLiteral("Korvan v2.7.1\nClicca per verificare aggiornamenti")},
                                 VersionCase{QStringLiteral("3.0.0"), QStringLiteral("Korvan v3.0.0"),
                                             QStringLiteral("Korvan v3.0.0\nClicca per verificare aggiornamenti")},
                                 VersionCase{QString(), QString(), QString()}}) {
        QCoreApplication::setApplicationVersion(c.running);
        const AppVersionLabel full(false);
        const AppVersionLabel compact(true);
        EXPECT_EQ(full.text(), c.full) << c.running.toStdString();
        EXPECT_EQ(compact.text(), QString()) << "the compact form is an icon";
        if (c.running.isEmpty()) {
            EXPECT_TRUE(full.icon().isNull());
            EXPECT_TRUE(compact.icon().isNull());
            EXPECT_TRUE(compact.toolTip().isEmpty());
        } else {
            EXPECT_EQ(compact.toolTip(), c.compactTip);
            EXPECT_EQ(full.toolTip(), QStringLiteral("Clicca per verificare se ci sono aggiornamenti"));
        }
    }
    QCoreApplication::setApplicationVersion(before);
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
