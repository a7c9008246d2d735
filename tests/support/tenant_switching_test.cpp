/*
 * Gives each test one admin and one client that starts without a sign-in, then lets tenants take
 * turns on that client while m_sessionCompany follows the latest.
 */
#include "tenant_switching_test.h"

#include "run_task.h"
#include "signed_in_client.h"

namespace korvan::testing {

void TenantSwitchingTest::SetUp()
{
    StackTest::SetUp();
    if (noStack())
        return;
    m_admin = std::make_unique<StackAdmin>(m_stack);
    m_client = std::make_shared<supabase::Client>(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
    runTask(m_client->initialize());
}

void TenantSwitchingTest::signIn(const TestTenant &tenant)
{
    signInAgain(*m_client, tenant.user.email, tenant.user.password);
    m_sessionCompany = tenant.companyId;
}

std::function<std::optional<QString>()> TenantSwitchingTest::companyId()
{
    // The member is read at each call, not when the function is made, so a repository holding it
    // sees later sign-ins. It must not be called after the fixture is gone.
    return [this] { return m_sessionCompany; };
}

QString TenantSwitchingTest::addRow(const QString &table, const QJsonObject &row) const
{
    return m_admin->insert(table, row).value(QStringLiteral("id")).toString();
}

} // namespace korvan::testing
