// The whole program over the stack, driven as a shop's member drives it: pages that show a record beside what
// the holders of the registry hold, each opened after another page left its own record in them.
#include "core/blocs/session/session_cubit.h"
#include "core/di/service_locator.h"
#include "core/root/korvan_app.h"
#include "core/routes/app_router.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "features/customers/ui/shared_customer_section.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/tickets/ui/ticket_form_screen.h"
#include "features/tickets/ui/ticket_success_sheet.h"

#include "stack_testing.h"
#include "whole_program_test.h"

#include <supabase/client.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

class PagesOverSharedHolders : public WholeProgramTest
{
protected:
    void SetUp() override
    {
        WholeProgramTest::SetUp();
        if (noStack())
            return;
        m_tenant = m_admin->createTenant(u"holders"_s);
        startApp();
        testing::signInAgain(*sl().get<supabase::Client>(), m_tenant.user.email, m_tenant.user.password);
        ASSERT_TRUE(testing::waitUntil([&] {
            const SessionState &state = session().state();
            return state.status == SessionStatus::authenticated && state.currentStore;
        }));
    }

    QString addRow(const QString &table, QJsonObject row) const
    {
        row.insert(u"company_id"_s, m_tenant.companyId);
        return m_admin->insert(table, row).value(u"id"_s).toString();
    }

    // The page on top once it is another than the one given.
    template<typename Page>
    Page *nextPage(const QWidget *before = nullptr) const
    {
        Page *page = nullptr;
        EXPECT_TRUE(testing::waitUntil([&] {
            page = qobject_cast<Page *>(router().currentPage());
            return page && page != before;
        })) << "at " << router().location().toStdString();
        return page;
    }

    // A tap on the customer's row in the form's picker, as the user chooses.
    static void pickCustomer(TicketFormScreen &form, const QString &name)
    {
        PickerDialog *picker = form.customerSection()->openPicker();
        QListView *list = picker->list();
        QAbstractItemModel *rows = list->model();
        int row = -1;
        ASSERT_TRUE(testing::waitUntil([&] {
            for (row = 0; row < rows->rowCount(); ++row) {
                if (rows->index(row, 0).data().toString() == name)
                    return true;
            }
            return false;
        })) << name.toStdString() << " is not in the picker";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(row, 0)).center());
    }

    // The entries the form's timeline card shows, newest first, or nothing while it reads them.
    static QStringList timelineOf(const TicketFormScreen &form)
    {
        const QWidget *card = form.timelineCard();
        if (card->isHidden() || card->findChild<QWidget *>(u"timelineLoading"_s)->isVisible())
            return {u"(reading)"_s};
        QStringList messages;
        for (const QLabel *message : card->findChildren<QLabel *>(u"timelineMessage"_s))
            messages.append(message->text());
        return messages;
    }

    testing::TestTenant m_tenant;
};

TEST_F(PagesOverSharedHolders, ANewTicketsTimelineHoldsNoneOfTheTicketOpenedBefore)
{
    const QString rossi = addRow(u"customers"_s, {{"name", "mario rossi"}, {"phone_number", "3330001111"}});
    addRow(u"customers"_s, {{"name", "anna bianchi"}, {"phone_number", "3330002222"}});
    const QString earlier =
        addRow(u"tickets"_s, {{"store_id", m_tenant.storeId}, {"customer_id", rossi}, {"request", "Schermo rotto"}});
    addRow(u"trackings"_s, {{"parent_id", earlier},
                            {"event_type", "manualNote"},
                            {"is_internal", true},
                            {"message", "Il cliente paga in contanti"}});

    router().push(u"/tickets/form/"_s + earlier);
    TicketFormScreen *opened = nextPage<TicketFormScreen>();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(testing::waitUntil([&] { return timelineOf(*opened) == QStringList{u"Il cliente paga in contanti"_s}; }))
        << timelineOf(*opened).join(u" | "_s).toStdString();
    router().pop();

    StaffMemberModel owner;
    owner.id = m_tenant.staffId;
    owner.name = u"Titolare"_s;
    router().pushNamed(u"ticket-form"_s, {{u"id"_s, u"new"_s}}, {}, RouteExtra(NewRecordExtra{owner}));
    TicketFormScreen *taken = nextPage<TicketFormScreen>(opened);
    ASSERT_NE(taken, nullptr);
    pickCustomer(*taken, u"Anna Bianchi"_s);
    QTest::mouseClick(taken->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return taken->findChild<TicketSuccessSheet *>() != nullptr; }));

    // Stored, the new ticket shows its own timeline, which has nothing in it yet.
    EXPECT_TRUE(testing::waitUntil([&] { return timelineOf(*taken).isEmpty(); }))
        << timelineOf(*taken).join(u" | "_s).toStdString();
    EXPECT_TRUE(taken->timelineCard()->findChild<QLabel *>(u"timelineEmpty"_s)->isVisible());
}

} // namespace
} // namespace korvan
