#pragma once

#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "core/routes/app_router.h"
#include "features/onboarding/data/session_repositories.h"

#include "stack_testing.h"

#include <supabase/client.h>

#include <QDateTime>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvan::testing {

// A page that only says where it stands.
class SimplePage final : public QLabel
{
public:
    using QLabel::QLabel;
};

inline RouteDefinition simplePage(const QString &path, const QString &name, bool inShell)
{
    using namespace Qt::Literals::StringLiterals;
    return {path, name, inShell, [path](AppRouter &, const RouteState &, QWidget *parent) {
                auto *widget = new SimplePage(path, parent);
                widget->setObjectName(u"page:"_s + path);
                return RoutePage{.widget = widget};
            }};
}

// A session without a backend: signed out, or, with a stored sign-in, in error once its load fails; the
// router lets every page through in error, as it does once signed in.
inline std::shared_ptr<SessionCubit> sessionWithoutBackend(const QTemporaryDir &dir, bool signedIn)
{
    using namespace Qt::Literals::StringLiterals;
    supabase::ClientOptions options;
    if (signedIn) {
        options.sessionStoragePath = dir.filePath(u"session.json"_s);
        supabase::Session stored;
        stored.accessToken = u"access"_s;
        stored.refreshToken = u"refresh"_s;
        stored.expiresAt = QDateTime::currentSecsSinceEpoch() + 3600;
        stored.user.id = u"00000000-0000-0000-0000-000000000001"_s;
        supabase::auth::saveSession(options.sessionStoragePath, stored);
    }
    auto client = std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s, options);
    runTask(client->initialize());
    auto repository = SessionRepositories::over(client, [] { return std::optional<QString>(); });
    auto session = std::make_shared<SessionCubit>(
        client, repository.loads(), std::make_shared<PreferencesStore>(dir.filePath(u"preferences.json"_s)));
    EXPECT_TRUE(waitUntil([session] {
        const SessionStatus status = session->state().status;
        return status == SessionStatus::unauthenticated || status == SessionStatus::error;
    }));
    return session;
}

} // namespace korvan::testing
