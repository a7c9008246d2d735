#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/root/korvan_app.h"
#include "core/routes/app_router.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/ui/store_card.h"
#include "features/master_data/store/ui/stores_screen.h"

#include "stack_testing.h"
#include "whole_program_test.h"

#include <supabase/auth.h>
#include <supabase/client.h>

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The whole program over the stack: the shared stores holder it loads at sign-in and its stores page.
class StoresInProgram : public WholeProgramTest
{
protected:
    void SetUp() override
    {
        WholeProgramTest::SetUp();
        if (noStack())
            return;
        startApp();
    }

    void signIn(const testing::TestTenant &tenant)
    {
        testing::signInAgain(*sl().get<supabase::Client>(), tenant.user.email, tenant.user.password);
        ASSERT_TRUE(testing::waitUntil([&] {
            const SessionState &state = sl().get<SessionCubit>()->state();
            return state.status == SessionStatus::authenticated && state.company &&
                   state.company->id == tenant.companyId;
        }));
    }

    [[nodiscard]] static QStringList storeIds()
    {
        QStringList ids;
        for (const StoreModel &store : sl().get<StoreCubit>()->state().stores)
            ids << store.id.value_or(QString());
        return ids;
    }
};

TEST_F(StoresInProgram, SignInLoadsTheStoresAndASecondSignInSeesOnlyItsOwn)
{
    const testing::TestTenant first = m_admin->createTenant(u"programstores"_s);
    const testing::TestTenant second = m_admin->createTenant(u"programstores"_s);

    signIn(first);
    // Loaded by the sign-in itself, before any page asks.
    ASSERT_TRUE(testing::waitUntil([] { return sl().get<StoreCubit>()->state().status == StoreStatus::success; }));
    EXPECT_EQ(storeIds(), QStringList{first.storeId});

    m_app->router().go(u"/master-data/stores"_s);
    StoresScreen *screen = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        screen = qobject_cast<StoresScreen *>(m_app->router().currentPage());
        return screen && screen->cards().size() == 1u;
    }));
    EXPECT_EQ(screen->cards().front()->store().id, first.storeId);

    testing::runTask(sl().get<SessionCubit>()->signOut());
    EXPECT_TRUE(testing::waitUntil([] { return storeIds().isEmpty(); }));
    signIn(second);
    ASSERT_TRUE(testing::waitUntil([&] { return storeIds() == QStringList{second.storeId}; }));
}

TEST_F(StoresInProgram, TheStoresPageLeadsBackToWhereItWasOpenedFrom)
{
    const testing::TestTenant tenant = m_admin->createTenant(u"programstores"_s);
    signIn(tenant);
    m_app->router().go(u"/"_s);
    m_app->router().push(u"/master-data/stores"_s);
    StoresScreen *screen = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        screen = qobject_cast<StoresScreen *>(m_app->router().currentPage());
        return screen != nullptr;
    }));
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_TRUE(testing::waitUntil([&] { return m_app->router().location() == u"/"_s; }));
}

} // namespace
} // namespace korvan
