#pragma once

#include "core/blocs/session/session_cubit.h"
#include "core/config/dot_env.h"
#include "core/di/service_locator.h"
#include "core/root/korvan_app.h"
#include "core/root/root_providers.h"
#include "core/root/service_registry_init.h"
#include "core/routes/deep_link_inbox.h"

#include "stack_testing.h"

#include <supabase/client.h>

#include <QTemporaryDir>

#include <memory>

namespace korvan::testing {

// The whole program over the stack, its window shown: the registry, the root holders and the root
// screen, in a configuration folder of its own so that no session or store remembered by another test
// is read. Ending it empties the registry.
class ProgramOnStack final
{
public:
    explicit ProgramOnStack(const StackFacts &stack)
    {
        m_configHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        sl().reset();
        DotEnv env;
        env.loadFromText(QStringLiteral("SUPABASE_URL=%1\nSUPABASE_PUBLISHABLE_KEY=%2\n")
                             .arg(stack.url, QString::fromUtf8(stack.publishableKey)));
        runTask(init(env));
        sl().registerSingleton<DeepLinkInbox>(std::make_shared<DeepLinkInbox>());
        m_app = std::make_unique<KorvanApp>(makeRootProviders());
        m_app->resize(1280, 800);
        m_app->show();
    }

    ~ProgramOnStack()
    {
        m_app.reset();
        sl().reset();
        if (m_configHome.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_configHome);
    }

    ProgramOnStack(const ProgramOnStack &) = delete;
    ProgramOnStack &operator=(const ProgramOnStack &) = delete;

    [[nodiscard]] KorvanApp &app() const { return *m_app; }
    [[nodiscard]] AppRouter &router() const { return m_app->router(); }

    // Signs the tenant's user in through the program's own client; true once the session holds its company.
    [[nodiscard]] bool signIn(const TestTenant &tenant) const
    {
        signInAgain(*sl().get<supabase::Client>(), tenant.user.email, tenant.user.password);
        return waitUntil([&] {
            const SessionState &state = sl().get<SessionCubit>()->state();
            return state.status == SessionStatus::authenticated && state.company && state.company->id == tenant.companyId;
        });
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_configHome;
    std::unique_ptr<KorvanApp> m_app;
};

} // namespace korvan::testing
