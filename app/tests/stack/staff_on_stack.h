#pragma once

#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/onboarding/data/session_repositories.h"

#include "stack_testing.h"

#include <supabase/client.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvan::testing {

// A company on the stack with a second store, its admin signed in, and the staff register's repository
// as that admin; members and sessions made to order.
class StaffOnStack : public StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        m_admin = std::make_unique<StackAdmin>(m_stack);
        m_tenant = m_admin->createTenant(QStringLiteral("staff"));
        m_client = signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password);
        m_repository = std::make_shared<StaffRepository>(m_client);
        m_secondStore = addStore(m_tenant, QStringLiteral("Negozio Zeta"));
    }

    QString addStore(const TestTenant &tenant, const QString &name) const
    {
        return m_admin
            ->insert(QStringLiteral("stores"),
                     {{"company_id", tenant.companyId}, {"name", name}, {"address", "Via Po 2"}})
            .value(QStringLiteral("id"))
            .toString();
    }

    // A member with an address of its own; with an account, one who has joined.
    QString addMember(const TestTenant &tenant, const QString &name, const QStringList &storeIds = {},
                      bool active = true, const QString &userId = {}) const
    {
        QJsonObject row{{"company_id", tenant.companyId},
                        {"name", name},
                        {"system_role", "user"},
                        {"is_active", active},
                        {"email", uniqueEmail(QStringLiteral("member"))}};
        if (!userId.isEmpty()) {
            row.insert(QStringLiteral("user_id"), userId);
            row.insert(QStringLiteral("has_joined"), true);
        }
        const QString id = m_admin->insert(QStringLiteral("staff_members"), row).value(QStringLiteral("id")).toString();
        for (const QString &store : storeIds)
            m_admin->insert(QStringLiteral("staff_in_stores"), {{"staff_member_id", id}, {"store_id", store}});
        return id;
    }

    // The session as the program loads it for the client's user, once authenticated; its preferences in the
    // file of that name in the test's folder.
    std::shared_ptr<SessionCubit> sessionOver(const std::shared_ptr<supabase::Client> &client,
                                              const QString &preferencesFile = QStringLiteral("preferences.json"))
    {
        auto preferences = std::make_shared<PreferencesStore>(m_dir.filePath(preferencesFile));
        auto session = std::make_shared<SessionCubit>(client, SessionRepositories::over(client).loads(), preferences);
        EXPECT_TRUE(waitUntil([&] { return session->state().status == SessionStatus::authenticated; }));
        return session;
    }

    std::unique_ptr<StackAdmin> m_admin;
    TestTenant m_tenant;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<StaffRepository> m_repository;
    QString m_secondStore;
    QTemporaryDir m_dir;
};

} // namespace korvan::testing
