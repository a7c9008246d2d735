// The floating buttons of the program's pages, over the stack, where a user sees them: each page shown, its
// records read after it, and then the button is what a mouse finds at the button's centre.
#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/root/korvan_app.h"
#include "core/routes/app_router.h"
#include "features/notes/ui/note_form_screen.h"

#include "stack_testing.h"
#include "whole_program_test.h"

#include <supabase/client.h>

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A page with a floating button, and a widget it shows only once it holds the records read after it was shown.
struct FloatingButtonCase
{
    const char *name;
    const char *location;
    const char *button;
    const char *records;
};

class FloatingButtons : public WholeProgramTest, public ::testing::WithParamInterface<FloatingButtonCase>
{
protected:
    void SetUp() override
    {
        WholeProgramTest::SetUp();
        if (noStack())
            return;
        m_tenant = m_admin->createTenant(u"floating"_s);
        addRecords();
        startApp();
        testing::signInAgain(*sl().get<supabase::Client>(), m_tenant.user.email, m_tenant.user.password);
        ASSERT_TRUE(testing::waitUntil(
            [&] { return session().state().status == SessionStatus::authenticated && router().location() == u"/"_s; }));
    }

    // One record for each page, so that every page turns from its progress to its records.
    void addRecords() const
    {
        const QString company = m_tenant.companyId;
        const QString store = m_tenant.storeId;
        const QString me = m_tenant.staffId;
        (void)m_admin->insert(u"notes"_s, {{"company_id", company}, {"created_by", me}, {"title", "Ordinare cover"}});
        (void)m_admin->insert(
            u"tasks"_s,
            {{"company_id", company}, {"title", "Chiamare il fornitore"}, {"created_by_id", me}, {"store_id", store}});
        (void)m_admin->insert(u"customer_orders"_s, {{"company_id", company},
                                                     {"store_id", store},
                                                     {"created_by_id", me},
                                                     {"product_description", "Cover iPhone 15"}});
        (void)m_admin->insert(u"operations"_s, {{"company_id", company},
                                                {"store_id", store},
                                                {"staff_id", me},
                                                {"reference", "Pratica"},
                                                {"status", "success"}});
        (void)m_admin->insert(
            u"tickets"_s,
            {{"company_id", company}, {"store_id", store}, {"request", "Schermo rotto"}, {"created_by_id", me}});
        const QString provider =
            m_admin->insert(u"providers"_s, {{"company_id", company}, {"name", "Centro Riparazioni"}})
                .value("id")
                .toString();
        (void)m_admin->insert(u"providers_in_stores"_s, {{"provider_id", provider}, {"store_id", store}});
        (void)m_admin->insert(u"staff_task_reminder_defaults"_s,
                              {{"company_id", company}, {"staff_id", me}, {"minutes_before", 30}, {"channel", "push"}});
    }

    // Opens the page and waits for its button and for the records it read after it was shown.
    QAbstractButton *buttonOnPage(const FloatingButtonCase &page)
    {
        router().go(QString::fromUtf8(page.location));
        QAbstractButton *button = nullptr;
        EXPECT_TRUE(testing::waitUntil([&] {
            button = shown<QAbstractButton>(QString::fromUtf8(page.button));
            return button && shown<QWidget>(QString::fromUtf8(page.records));
        })) << page.location
            << " shows no " << page.records;
        return button;
    }

    template<typename T>
    [[nodiscard]] T *shown(const QString &name) const
    {
        for (T *found : m_app->findChildren<T *>(name))
            if (found->isVisibleTo(m_app.get()))
                return found;
        return nullptr;
    }

    // Where a user sees the button, in the window.
    [[nodiscard]] QPoint centreOf(const QAbstractButton &button) const
    {
        return button.mapTo(m_app.get(), button.rect().center());
    }

    // What a mouse at the button's centre reaches: the button, or a widget drawn over it, named.
    [[nodiscard]] ::testing::AssertionResult reachable(const QAbstractButton &button) const
    {
        const QWidget *found = m_app->childAt(centreOf(button));
        if (found == &button || button.isAncestorOf(found))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << button.objectName().toStdString() << " is covered by "
               << (found
                       ? u"%1 \"%2\""_s.arg(QString::fromLatin1(found->metaObject()->className()), found->objectName())
                       : u"nothing"_s)
                      .toStdString();
    }

    testing::TestTenant m_tenant;
};

TEST_P(FloatingButtons, AMouseAtTheButtonsCentreReachesTheButtonOnceTheRecordsAreShown)
{
    if (noStack())
        return;
    QAbstractButton *button = buttonOnPage(GetParam());
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(reachable(*button));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FloatingButtons,
    ::testing::Values(FloatingButtonCase{"Notes", "/notes", "newNoteButton", "noteTile"},
                      FloatingButtonCase{"Tasks", "/tasks", "newTaskButton", "taskCard"},
                      FloatingButtonCase{"Orders", "/orders", "newOrderButton", "customerOrderList"},
                      FloatingButtonCase{"Staff", "/master-data/staff", "staffAddButton", "staffCards"},
                      FloatingButtonCase{"Reminders", "/settings/reminderSettings", "addReminderButton",
                                         "reminderCard"},
                      FloatingButtonCase{"Operations", "/operations", "operationAddButton", "operationGridArea"},
                      FloatingButtonCase{"Tickets", "/tickets", "newTicketButton", "ticketList"},
                      FloatingButtonCase{"Providers", "/master-data/providers", "newProviderButton", "providerList"}),
    [](const ::testing::TestParamInfo<FloatingButtonCase> &row) { return std::string(row.param.name); });

class NewNoteButton : public FloatingButtons
{};

// The new note is saved first and then opened in the editor, from a click where the button shows.
TEST_F(NewNoteButton, AClickAtItsCentreOnTheBoardWithNotesOpensTheEditorOnTheSavedNote)
{
    if (noStack())
        return;
    QAbstractButton *button = buttonOnPage({"Notes", "/notes", "newNoteButton", "noteTile"});
    ASSERT_NE(button, nullptr);
    const QPoint centre = centreOf(*button);
    QWidget *found = m_app->childAt(centre);
    ASSERT_NE(found, nullptr);
    QTest::mouseClick(found, Qt::LeftButton, {}, found->mapFrom(m_app.get(), centre));
    ASSERT_TRUE(testing::waitUntil([&] { return qobject_cast<NoteFormScreen *>(router().currentPage()) != nullptr; }))
        << "the click reached " << found->metaObject()->className() << " " << found->objectName().toStdString();
    const QString id = router().location().section(u'/', -1);
    EXPECT_EQ(router().location(), u"/notes/edit/"_s + id);
    EXPECT_EQ(m_admin->select(u"notes"_s, u"id"_s, id).size(), 1) << "the note is saved before it opens";
}

} // namespace
} // namespace korvan
