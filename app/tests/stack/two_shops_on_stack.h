#pragma once

#include "core/data/app_exception.h"

#include "stack_testing.h"

#include <supabase/client.h>

#include <functional>
#include <memory>

namespace korvan::testing {

// Two shops signed in side by side: what one writes, the other must neither read nor reach.
class TwoShopsOnStack : public StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        const StackAdmin admin(m_stack);
        m_mine = admin.createTenant(QStringLiteral("myshop"));
        m_theirs = admin.createTenant(QStringLiteral("othershop"));
        m_client = signedInClient(m_stack, m_mine.user.email, m_mine.user.password);
        m_theirClient = signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password);
    }

    // The text a holder would show for the failure; empty when nothing failed.
    static QString failureOf(const std::function<void()> &step)
    {
        try {
            step();
        } catch (const std::exception &error) {
            return errorText(error);
        }
        return {};
    }

    template<typename T>
    static QString failureOf(QCoro::Task<T> task)
    {
        auto shared = std::make_shared<QCoro::Task<T>>(std::move(task));
        return failureOf([shared] { (void)runTask(std::move(*shared)); });
    }

    TestTenant m_mine;
    TestTenant m_theirs;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<supabase::Client> m_theirClient;
};

} // namespace korvan::testing
