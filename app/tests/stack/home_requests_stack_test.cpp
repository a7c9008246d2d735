// What the program asks the backend for as a signed-in user starts it and its home page settles, counted by a
// relay in front of the local stack.

#include "core/blocs/session/session_cubit.h"
#include "core/data/user_folders.h"
#include "core/root/korvan_app.h"
#include "core/routes/app_router.h"

#include "loopback_proxy.h"
#include "stack_testing.h"
#include "whole_program_test.h"

#include <supabase/auth.h>
#include <supabase/client.h>

#include <QDir>
#include <QElapsedTimer>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

class HomeRequests : public WholeProgramTest
{
protected:
    QString backendUrl() override
    {
        m_relay = std::make_unique<testing::LoopbackProxy>(m_stack.baseUrl());
        return m_relay->url().toString();
    }

    // A shop owner who signed in on an earlier run: the program starts with the saved session.
    void rememberSession() override
    {
        const testing::TestTenant tenant = m_admin->createTenant(u"homerequests"_s);
        supabase::Client elsewhere(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
        const supabase::Session saved =
            testing::runTask(elsewhere.auth().signInWithPassword(tenant.user.email, tenant.user.password));
        QDir().mkpath(korvanConfigFolder());
        supabase::auth::saveSession(QDir(korvanConfigFolder()).filePath(u"auth_session.json"_s), saved);
    }

    // Lets the home page settle: waits until the relay has seen no request for a while.
    void settle() const
    {
        qsizetype seen = -1;
        QElapsedTimer quiet;
        testing::waitUntil(
            [&] {
                if (m_relay->requestCount() != seen) {
                    seen = m_relay->requestCount();
                    quiet.start();
                }
                return quiet.elapsed() >= 2000;
            },
            30s);
    }

    std::unique_ptr<testing::LoopbackProxy> m_relay;
};

// Every read of the start, from the session load to the dashboard's cards, goes out once: the holders that need
// the same answer at the same time share one request. The session load asks the authentication service nothing.
TEST_F(HomeRequests, TheSettledHomeAsksNothingTwice)
{
    startApp();
    ASSERT_TRUE(testing::waitUntil(
        [this] { return session().state().status == SessionStatus::authenticated && router().location() == u"/"_s; }));
    settle();

    QMap<QString, int> times;
    for (const QString &request : m_relay->requests())
        ++times[request];
    // The update check reads the versions at start and again at the first delivery of their table's stream,
    // which may come after the stream's channel has joined: a read sent after news from the realtime channels
    // goes out afresh, so that second read may repeat the first.
    const QString versions = u"GET /rest/v1/app_config?select=platform,"_s;
    QStringList repeated;
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        const int allowed = it.key().startsWith(versions) ? 2 : 1;
        if (it.value() > allowed && it.key().startsWith(u"GET "_s))
            repeated << u"%1x %2"_s.arg(it.value()).arg(it.key());
    }
    // The saved session is vouched for by the staff read itself.
    EXPECT_FALSE(times.contains(u"GET /auth/v1/user"_s));
    EXPECT_TRUE(repeated.isEmpty()) << repeated.join(u'\n').toStdString() << "\nof all:\n"
                                    << m_relay->requests().join(u'\n').toStdString();
}

} // namespace
} // namespace korvan
