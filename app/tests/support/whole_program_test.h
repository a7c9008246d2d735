#pragma once

#include "core/routes/deep_link_inbox.h"

#include "stack_testing.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace korvan {

class AppRouter;
class KorvanApp;
class SessionCubit;

// The whole program over the running stack, built as its start-up builds it minus the window: a
// configuration folder of its own (no remembered session or store from another test), the registry
// with its services and the deep-link inbox; startApp() adds the root holders and the root screen.
class WholeProgramTest : public testing::StackTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // What the program finds saved from an earlier run, before it starts.
    virtual void rememberSession() {}
    // Where the program reaches the backend: the stack itself, or a relay in front of it.
    [[nodiscard]] virtual QString backendUrl() { return m_stack.url; }

    void startApp();
    // Ends the program and starts it again over the same configuration folder, as the next run does: the
    // registry and every holder made anew, the session saved by the run before signed in.
    void restartApp();
    [[nodiscard]] AppRouter &router() const;
    [[nodiscard]] SessionCubit &session() const;

    std::unique_ptr<testing::StackAdmin> m_admin;
    std::shared_ptr<DeepLinkInbox> m_inbox;
    std::unique_ptr<KorvanApp> m_app;

private:
    void registerServices();

    QString m_backendUrl;
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_configHome;
};

} // namespace korvan
