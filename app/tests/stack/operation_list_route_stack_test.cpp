// The operation list through the real program: its route opened by a link's query or by filters handed
// over, the shared list holder reading the signed-in company's operations from the stack.
#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/root/korvan_app.h"
#include "core/routes/app_router.h"
#include "features/operations/blocs/operation_list_cubit.h"
#include "features/operations/data/operations_repository.h"
#include "features/operations/ui/operation_list_screen.h"

#include "stack_testing.h"
#include "whole_program_test.h"

#include <supabase/client.h>

#include <QLineEdit>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Seeds two companies, starts the program and signs in as the first one. The second company exists
// to be absent: its operation would match the same filters, so any leak between companies shows up
// as an extra reference in a list.
class OperationListRoute : public WholeProgramTest
{
protected:
    void SetUp() override
    {
        WholeProgramTest::SetUp();
        if (noStack())
            return;
        m_mine = m_admin->createTenant(u"operationlist"_s);
        const testing::TestTenant theirs = m_admin->createTenant(u"operationlist"_s);
        // Seeding uses clients of its own, apart from the one the program takes from the service
        // locator, so it can finish before the program starts.
        const auto mine = testing::signedInClient(m_stack, m_mine.user.email, m_mine.user.password);
        seed(mine, m_mine, u"Pratica portabilità"_s, OperationType::mnp);
        seed(mine, m_mine, u"Pratica finanziamento"_s, OperationType::fin);
        // Same type and same first word as my portability operation, so neither the type filter
        // nor the search would keep it out; the company alone does.
        seed(testing::signedInClient(m_stack, theirs.user.email, theirs.user.password), theirs, u"Pratica di altri"_s,
             OperationType::mnp);

        startApp();
        testing::signInAgain(*sl().get<supabase::Client>(), m_mine.user.email, m_mine.user.password);
        // Signing in sets off further loading. The tests may start navigating only when the
        // company is known and the router has settled on the home page, or a late redirect could
        // replace the page they open.
        ASSERT_TRUE(testing::waitUntil([&] {
            const SessionState &state = session().state();
            return state.status == SessionStatus::authenticated && state.company &&
                   state.company->id == m_mine.companyId && router().location() == u"/"_s;
        }));
    }

    static void seed(const std::shared_ptr<supabase::Client> &client, const testing::TestTenant &shop,
                     const QString &reference, OperationType type)
    {
        OperationsRepository repository(client);
        StoreModel store;
        store.id = shop.storeId;
        store.companyId = shop.companyId;
        // Creation gives the row its id; the reference and the line are written by the update that
        // follows.
        OperationModel operation = testing::runTask(repository.createNewOperation(shop.staffId, store));
        operation.reference = reference;
        OperationDetailModel line;
        line.type = type;
        operation.details = {line};
        (void)testing::runTask(repository.updateOperation(operation));
    }

    // Goes somewhere and answers the references the list shows once the load that started has answered.
    QStringList listedAfter(const std::function<void()> &go)
    {
        const std::shared_ptr<OperationListCubit> list = sl().get<OperationListCubit>();
        // Remembers that a load has begun. The holder is shared and may still be ready from an
        // earlier visit, so waiting for a status other than loading would end at once with the old
        // operations.
        bool loading = false;
        // Connected before the navigation, since the load may start inside that very call and its
        // loading state would be missed.
        const QMetaObject::Connection watching = QObject::connect(list.get(), &StateHolder::changed, [&] {
            loading = loading || list->state().status == ListStatus::loading;
        });
        go();
        EXPECT_TRUE(testing::waitUntil([&] {
            return loading && qobject_cast<OperationListScreen *>(router().currentPage()) &&
                   list->state().status != ListStatus::loading;
        }));
        // The slot writes to a local variable, so the connection has to go before this function
        // returns.
        QObject::disconnect(watching);
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that answers a list.
        EXPECT_EQ(list->state().status, ListStatus::ready)
            << list->state().errorMessage.value_or(QString()).toStdString();
        QStringList references;
        for (const OperationModel &operation : list->state().operations)
            references.append(operation.reference);
        references.sort();
        return references;
    }

    testing::TestTenant m_mine;
};

TEST_F(OperationListRoute, ALinksQueryFiltersTheListAndACraftedStoreIsDropped)
{
    EXPECT_EQ(
        listedAfter([&] { router().go(u"/operations?type=MNP&search=Pratica&storeId=%1"_s.arg(m_mine.storeId)); }),
        QStringList{u"Pratica portabilità"_s})
        << "only my shop's operation of that type";
    const OperationListState &state = sl().get<OperationListCubit>()->state();
    EXPECT_EQ(state.storeId, m_mine.storeId);
    EXPECT_EQ(state.searchTerm, u"Pratica"_s);
    // The term from the link must also reach the visible field, or the user would see a narrowed
    // list with no sign of why.
    auto *search = router().currentPage()->findChild<QLineEdit *>(u"operationSearchField"_s);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->text(), u"Pratica"_s);
    EXPECT_TRUE(search->isVisible());

    QUrlQuery crafted;
    crafted.addQueryItem(u"type"_s, u"fin"_s);
    // A real store id with a further condition appended after a comma. The type beside it still
    // applies, so the list is narrowed to the financing operation while the store is left out.
    crafted.addQueryItem(u"storeId"_s, m_mine.storeId + u",store_id.is.null"_s);
    EXPECT_EQ(listedAfter([&] { router().goNamed(u"operations"_s, {}, crafted); }),
              QStringList{u"Pratica finanziamento"_s});
    EXPECT_FALSE(sl().get<OperationListCubit>()->state().storeId) << "a store id that is no UUID is not taken";
    EXPECT_FALSE(sl().get<OperationListCubit>()->state().errorMessage);
}

TEST_F(OperationListRoute, FiltersHandedOverOpenTheListAndTheHolderKeepsThemAcrossVisits)
{
    OperationFilterParams fin;
    fin.detailType = OperationType::fin;
    EXPECT_EQ(listedAfter([&] { router().goNamed(u"operations"_s, {}, {}, RouteExtra(fin)); }),
              QStringList{u"Pratica finanziamento"_s});

    // Leaves the list first, so the next step is a new visit with neither query nor handed-over
    // filters.
    router().go(u"/"_s);
    EXPECT_EQ(listedAfter([&] { router().go(u"/operations"_s); }), QStringList{u"Pratica finanziamento"_s})
        << "a bare visit keeps the filters in force";
    QWidget *page = router().currentPage();
    auto *list = qobject_cast<OperationListScreen *>(page);
    if (!list)
        list = page->findChild<OperationListScreen *>();
    ASSERT_NE(list, nullptr);
    // The helper reads the holder; this checks that the screen's own row model was filled too.
    EXPECT_GT(list->rows().rowCount(), 0);

    // No navigation here: the list is still the current page, and clearing the filters starts the
    // load the helper waits for.
    EXPECT_EQ(listedAfter([] { (void)sl().get<OperationListCubit>()->clearFilters(); }),
              (QStringList{u"Pratica finanziamento"_s, u"Pratica portabilità"_s}))
        << "the whole company, never another one";

    testing::runTask(sl().get<SessionCubit>()->signOut());
    // Compared with a default state as a whole, so leftover filters count as much as leftover
    // operations. It is polled because the list may be emptied after the sign-out task has ended.
    EXPECT_TRUE(testing::waitUntil([] { return sl().get<OperationListCubit>()->state() == OperationListState{}; }))
        << "whoever signs in next sees nothing of this company";
}

} // namespace
} // namespace korvan
