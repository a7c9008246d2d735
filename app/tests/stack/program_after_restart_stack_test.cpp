// A program started with the session saved on an earlier run: its first page is built for the loaded session.

#include "core/widgets/elided_label.h"
#include "features/notes/data/notes_repository.h"
#include "features/notes/models/note_model.h"
#include "features/tasks/data/tasks_repository.h"

#include "saved_session_start.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

class ProgramAfterRestart : public SavedSessionStart
{
protected:
    QString addCustomer()
    {
        return m_admin->insert(u"customers"_s, {{"company_id", m_tenant.companyId}, {"name", "Anna Bianchi"}})
            .value("id")
            .toString();
    }

    // A ticket of the store, a task for the member and a note by the member, stored from another workstation.
    void storeOneOfEach()
    {
        const QString customer = addCustomer();
        m_admin->insert(u"tickets"_s, {{"company_id", m_tenant.companyId},
                                       {"store_id", m_tenant.storeId},
                                       {"customer_id", customer},
                                       {"request", "Schermo rotto"}});
        const auto client = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password);
        TaskModel task;
        task.title = u"Richiamare il fornitore"_s;
        task.storeId = m_tenant.storeId;
        (void)testing::runTask(TasksRepository(client).createTask(task, {m_tenant.staffId}, {}, m_tenant.staffId));
        const QString company = m_tenant.companyId;
        const QString member = m_tenant.staffId;
        NotesRepository notes(
            client, [company] { return std::optional<QString>(company); },
            [member] { return std::optional<QString>(member); });
        NoteModel note = NoteModel::empty(company, member);
        note.title = u"Ordinare le cover"_s;
        (void)testing::runTask(notes.saveNote(note));
    }

    // The leading text of each row of one kind on the page shown.
    [[nodiscard]] QStringList rowTexts(const QString &rowName) const
    {
        QStringList texts;
        for (const QWidget *row : router().currentPage()->findChildren<QWidget *>(rowName)) {
            if (const auto *label = row->findChild<ElidedLabel *>())
                texts.append(label->fullText());
        }
        return texts;
    }
};

// The cards are made for the loaded session's company, store and member, not for the session still loading.
TEST_F(ProgramAfterRestart, TheHomeCardsShowTheStoresTicketAndTheMembersTaskAndNote)
{
    storeOneOfEach();
    ASSERT_TRUE(startOnTheHome());
    for (const auto &[row, text] :
         std::vector<std::pair<QString, QString>>{{u"ticketCardRow"_s, u"Anna Bianchi"_s},
                                                  {u"taskCardRow"_s, u"Richiamare il fornitore"_s},
                                                  {u"notePostIt"_s, u"Ordinare le cover"_s}}) {
        SCOPED_TRACE(row.toStdString());
        EXPECT_TRUE(testing::waitUntil([&] { return rowTexts(row) == QStringList{text}; }))
            << rowTexts(row).join(u", "_s).toStdString();
    }
}

// A link handed over by a second start while the session still loads opens its page once the load has ended.
TEST_F(ProgramAfterRestart, APageLinkThatArrivesWhileTheSessionLoadsOpensItsPage)
{
    const QString customer = addCustomer();
    const QString order = m_admin
                              ->insert(u"customer_orders"_s, {{"company_id", m_tenant.companyId},
                                                              {"customer_id", customer},
                                                              {"product_description", "Cover MagSafe"},
                                                              {"order_date", "2025-06-02T10:00:00.000Z"}})
                              .value("id")
                              .toString();
    startApp();
    ASSERT_EQ(session().state().status, SessionStatus::initial);
    m_inbox->receive(u"korvanapp://orders/form/"_s + order);
    EXPECT_TRUE(testing::waitUntil([&] {
        return session().state().status == SessionStatus::authenticated &&
               router().location() == u"/orders/form/"_s + order;
    })) << router().location().toStdString();
}

} // namespace
} // namespace korvan
