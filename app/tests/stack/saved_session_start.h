#pragma once

#include "core/blocs/session/session_cubit.h"
#include "core/data/user_folders.h"
#include "core/root/korvan_app.h"
#include "core/routes/app_router.h"

#include "stack_testing.h"
#include "whole_program_test.h"

#include <supabase/auth.h>
#include <supabase/client.h>

#include <QDir>

namespace korvan {

// A shop owner who signed in on an earlier run: the program starts with the saved session, as it does
// for every user who did not sign out.
class SavedSessionStart : public WholeProgramTest
{
protected:
    void rememberSession() override
    {
        m_tenant = m_admin->createTenant(QStringLiteral("savedsession"));
        supabase::Client elsewhere(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
        const supabase::Session saved =
            testing::runTask(elsewhere.auth().signInWithPassword(m_tenant.user.email, m_tenant.user.password));
        QDir().mkpath(korvanConfigFolder());
        supabase::auth::saveSession(QDir(korvanConfigFolder()).filePath(QStringLiteral("auth_session.json")), saved);
    }

    // Starts the program and waits until the loaded session has opened the home page.
    [[nodiscard]] bool startOnTheHome()
    {
        startApp();
        return testing::waitUntil([this] {
            return session().state().status == SessionStatus::authenticated &&
                   router().location() == QStringLiteral("/");
        });
    }

    testing::TestTenant m_tenant;
};

} // namespace korvan
