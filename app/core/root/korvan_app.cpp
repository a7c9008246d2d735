#include "core/root/korvan_app.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/lifecycle/units_in_flight.h"
#include "core/modules/feature_module.h"
#include "core/root/main_window_notices.h"
#include "core/root/program_closer.h"
#include "core/root/root_providers.h"
#include "core/routes/app_router.h"
#include "core/routes/deep_link_inbox.h"
#include "core/screens/startup_screens.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/theme_bloc.h"
#include "core/update/global_update_checker.h"
#include "core/update/update_cubit.h"
#include "core/widgets/focused_wheel.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QEvent>
#include <QStackedLayout>

#include <utility>

namespace korvan {

KorvanApp::KorvanApp(std::shared_ptr<RootProviders> providers, QWidget *parent)
    : QWidget(parent), m_providers(std::move(providers))
{
    // Italian is the only language: its texts are installed here, at the root every page stands under.
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    setLocale(italian);
    installAppLocalizations(*this, italian);
    setMinimumWidth(kNarrowestWidth);
    m_stack = new QStackedLayout(this);
    m_loading = new LoadingScreen(this);
    // Only the application wears the themes; the loading and error screens keep the default look.
    keepDefaultLook(*m_loading);
    m_stack->addWidget(m_loading);

    m_theme = m_providers->read<ThemeBloc>();
    // Before any page is built, so that each starts in the theme's palette and typeface.
    applyTheme();
    // The first read creates the session holder, which starts loading.
    m_session = m_providers->read<SessionCubit>();
    if (m_providers->provides<UpdateCubit>())
        m_lifecycle = m_providers->provides<AppLifecycle>() ? m_providers->read<AppLifecycle>() : nullptr;
    m_session->setIsMobileDevice(false);
    // A page link forwarded while the session loads opens once the router is there.
    if (sl().isRegistered<DeepLinkInbox>()) {
        connect(sl().get<DeepLinkInbox>().get(), &DeepLinkInbox::pageLinkArrived, this,
                [this](const QString &location) {
                    if (!m_router)
                        m_linkWhileLoading = location;
                });
    }

    // The window this root is placed in closes, and the session signs out, only once the work on its way has ended.
    if (sl().isRegistered<UnitsInFlight>()) {
        m_closer = new ProgramCloser(this, sl().get<UnitsInFlight>(), Clock::system(), this);
        m_closer->guardSignOutOf(*m_session);
    }
    // What work tells after its page closed is told on the window this root is placed in.
    if (sl().isRegistered<MainWindowNotices>())
        sl().get<MainWindowNotices>()->showIn(this);

    connect(m_session.get(), &StateHolder::changed, this, [this] { render(); });
    connect(m_theme.get(), &StateHolder::changed, this, [this] { applyTheme(); });
    // The desktop's theme changes reach the window, not this widget inside it.
    qApp->installEventFilter(this);
    takeWheelOnlyWhenFocused(*qApp);
    render();
}

KorvanApp::~KorvanApp() = default;

AppRouter &KorvanApp::router()
{
    buildApplication();
    return *m_router;
}

// Built when the session's first load ends, not with the root: the first frame needs only the loading
// screen, and the first page's holders then start from the loaded session instead of an empty one. Built
// once, on the session, whose states the router follows from then on.
void KorvanApp::buildApplication()
{
    if (m_router)
        return;
    m_router = AppRouter::createRouter(m_session, this);
    m_application = m_router->content();
    // Exactly one update layer, above every routed page.
    if (m_providers->provides<UpdateCubit>())
        m_application = new GlobalUpdateChecker(m_application, m_providers->read<UpdateCubit>(), m_lifecycle, this);
    m_stack->addWidget(m_application);
    if (m_linkWhileLoading)
        m_router->go(*std::exchange(m_linkWhileLoading, std::nullopt));
}

QWidget *KorvanApp::currentScreen() const
{
    return m_stack->currentWidget();
}

bool KorvanApp::eventFilter(QObject *watched, QEvent *event)
{
    // The system mode follows the desktop while the program runs.
    if (event->type() == QEvent::ThemeChange && watched == window()) {
        desktopThemeChanged();
        applyTheme();
    }
    // A session settled before this widget was placed in the program's window titled only itself.
    if (event->type() == QEvent::Show && watched == window() && m_stack->currentWidget() == m_application)
        window()->setWindowTitle(kTitle);
    // The program's pause and resume are its main window's, known once this root is placed in it.
    if (event->type() == QEvent::Show && watched == window() && m_lifecycle)
        m_lifecycle->watch(window());
    return QWidget::eventFilter(watched, event);
}

// The theme goes on the whole program: pages, dialogs and menus made at any later time start in its
// palette, style and typeface, whoever their parent is.
void KorvanApp::applyTheme()
{
    applyKorvanTheme(*qApp, korvanThemeFor(m_theme->state().mode, desktopIsDark()));
}

// Built the first time a load fails: most starts never show it, and its icons would load the image
// readers before the first frame.
SessionErrorScreen *KorvanApp::errorScreen()
{
    if (m_error)
        return m_error;
    m_error = new SessionErrorScreen(this);
    keepDefaultLook(*m_error);
    m_stack->addWidget(m_error);
    const std::shared_ptr<SessionCubit> session = m_session;
    connect(m_error, &SessionErrorScreen::retryRequested, this, [session] { launch(session->initializeSession()); });
    return m_error;
}

void KorvanApp::render()
{
    const SessionState &state = m_session->state();
    const bool signedIn = state.status == SessionStatus::authenticated;
    if (signedIn && !m_wasSignedIn)
        signInModules(featureModules(), *m_providers);
    m_wasSignedIn = signedIn;
    switch (state.status) {
    case SessionStatus::initial:
        m_stack->setCurrentWidget(m_loading);
        return;
    case SessionStatus::error:
        errorScreen()->setMessage(state.errorMessage);
        m_stack->setCurrentWidget(m_error);
        return;
    case SessionStatus::unauthenticated:
    case SessionStatus::onboardingRequired:
    case SessionStatus::authenticated:
        break;
    }
    buildApplication();
    m_stack->setCurrentWidget(m_application);
    window()->setWindowTitle(kTitle);
}

} // namespace korvan
