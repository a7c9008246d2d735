/*
 * Puts the program together for each test and takes it apart again. SetUp() moves XDG_CONFIG_HOME
 * to the test's own folder and lets rememberSession() fill it before the registry is built. Both
 * TearDown() and restartApp() destroy the app before they reset the registry.
 */
#include "whole_program_test.h"

#include "core/blocs/session/session_cubit.h"
#include "core/config/dot_env.h"
#include "core/di/service_locator.h"
#include "core/root/korvan_app.h"
#include "core/root/root_providers.h"
#include "core/root/service_registry_init.h"
#include "core/routes/app_router.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

void WholeProgramTest::SetUp()
{
    StackTest::SetUp();
    if (noStack())
        return;
    m_admin = std::make_unique<testing::StackAdmin>(m_stack);
    m_configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    rememberSession();
    m_backendUrl = backendUrl();
    registerServices();
}

void WholeProgramTest::registerServices()
{
    sl().reset();
    DotEnv env;
    env.loadFromText(u"SUPABASE_URL=%1\nSUPABASE_PUBLISHABLE_KEY=%2\n"_s.arg(
        m_backendUrl, QString::fromUtf8(m_stack.publishableKey)));
    testing::runTask(init(env));
    m_inbox = std::make_shared<DeepLinkInbox>();
    sl().registerSingleton<DeepLinkInbox>(m_inbox);
}

void WholeProgramTest::TearDown()
{
    m_app.reset();
    sl().reset();
    // Unset only when SetUp() stopped for want of a stack, before it touched the variable.
    if (!m_configHome)
        return;
    if (m_configHome->isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", *m_configHome);
}

void WholeProgramTest::startApp()
{
    m_app = std::make_unique<KorvanApp>(makeRootProviders());
    m_app->resize(1280, 800);
    m_app->show();
}

// rememberSession() and backendUrl() are not called again: the new run finds what the last one
// left in the folder and uses the same address.
void WholeProgramTest::restartApp()
{
    m_app.reset();
    registerServices();
    startApp();
}

AppRouter &WholeProgramTest::router() const
{
    return m_app->router();
}

SessionCubit &WholeProgramTest::session() const
{
    return *sl().get<SessionCubit>();
}

} // namespace korvan
