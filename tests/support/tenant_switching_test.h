#pragma once

#include "stack_facts.h"
#include "test_accounts.h"

#include <supabase/client.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvan::testing {

// A fixture for repositories whose company is asked at every call: one client for the whole test, on
// which tenants sign in one after another as a second sign-in in the same run does, and the company of
// whoever signed in last, which a test may also take away. Hand companyId() to the repository.
class TenantSwitchingTest : public StackTest
{
protected:
    void SetUp() override;

    // Signs the tenant in on the shared client, signing out whoever was in, and makes its company current.
    void signIn(const TestTenant &tenant);
    [[nodiscard]] std::function<std::optional<QString>()> companyId();
    // A row written with the service key; its id.
    QString addRow(const QString &table, const QJsonObject &row) const;

    std::unique_ptr<StackAdmin> m_admin;
    std::shared_ptr<supabase::Client> m_client;
    std::optional<QString> m_sessionCompany;
};

} // namespace korvan::testing
