#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class QStackedLayout;

namespace korvan {

class RootProviders;
class SessionCubit;
class ThemeBloc;
class LoadingScreen;
class SessionErrorScreen;
class AppRouter;
class AppLifecycle;
class ProgramCloser;

// The root of the UI: the loading screen while the session is initial, the error screen with its
// retry when the load failed, and otherwise the application.
class KorvanApp final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("KORVAN Gestionale");
    // The narrowest the program gets: a phone's width, which every page is laid out for. Narrower, the
    // sign-in and onboarding columns no longer fit and would scroll sideways.
    static constexpr int kNarrowestWidth = 360;

    explicit KorvanApp(std::shared_ptr<RootProviders> providers, QWidget *parent = nullptr);
    ~KorvanApp() override;

    [[nodiscard]] QWidget *currentScreen() const;
    // Builds the routed application when the session has not yet asked for it.
    [[nodiscard]] AppRouter &router();
    // What the window's close waits for; none where the registry counts no units of work (a screen tested alone).
    [[nodiscard]] ProgramCloser *closer() const { return m_closer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void buildApplication();
    void applyTheme();
    SessionErrorScreen *errorScreen();

    std::shared_ptr<RootProviders> m_providers;
    std::shared_ptr<ThemeBloc> m_theme;
    std::shared_ptr<SessionCubit> m_session;
    QStackedLayout *m_stack = nullptr;
    LoadingScreen *m_loading = nullptr;
    SessionErrorScreen *m_error = nullptr;
    std::unique_ptr<AppRouter> m_router;
    QWidget *m_application = nullptr;
    bool m_wasSignedIn = false;
    std::shared_ptr<AppLifecycle> m_lifecycle;
    std::optional<QString> m_linkWhileLoading;
    ProgramCloser *m_closer = nullptr;
};

} // namespace korvan
