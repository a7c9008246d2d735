/*
 * Checks on a running stack that one company's shipped ticket, its document and its timeline stay
 * closed to another company. SetUp writes the ticket and document with the admin's service key and
 * the timeline entry as the owner, then the tests compare what the owner's repositories return
 * with what a second signed-in client gets. The base fixture's SetUp has to come first, since it
 * makes the admin, the tenant and the owner's repositories used here. Reads by the other side are
 * expected to be empty or to fail, and its writes are checked by the error or by reading again as
 * the owner.
 */
#include "tickets_on_stack.h"

#include <supabase/stream.h>

#include <QJsonArray>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A ticket of ours shipped under a transport document with a file, with a timeline entry; another company
// signed in beside us reaches none of it, by id, by store, by parent or live.
class TicketsOfTwoCompanies : public testing::TicketsOnStack
{
protected:
    void SetUp() override
    {
        TicketsOnStack::SetUp();
        // The base returns early without a stack and leaves m_admin null, so going on here would
        // dereference it.
        if (noStack())
            return;
        m_theirs = m_admin->createTenant(u"tickets-other"_s);
        m_theirClient = testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password);
        // The sources are called later, whenever the repository asks, so m_theirs must be filled
        // before the first request and keep its values afterwards.
        m_theirTickets = repositoryFor(
            m_theirClient, [this] { return std::optional(m_theirs.companyId); },
            [this] { return std::optional(m_theirs.storeId); });

        const QString providerId =
            m_admin->insert(u"providers"_s, {{u"company_id"_s, m_tenant.companyId}, {u"name"_s, u"lab"_s}})
                .value(u"id"_s)
                .toString();
        const QString locationId = m_admin
                                       ->insert(u"provider_locations"_s, {{u"provider_id"_s, providerId},
                                                                          {u"company_id"_s, m_tenant.companyId},
                                                                          {u"name"_s, u"Sede"_s},
                                                                          {u"address"_s, u"Via 1"_s}})
                                       .value(u"id"_s)
                                       .toString();
        // Package count and shipping reason are left out, so the 1 and "Riparazione esterna"
        // expected below are defaults. The date has no offset and is expected back as 09:07 local
        // time, not shifted.
        m_documentId = m_admin
                           ->insert(u"shipping_documents"_s, {{u"company_id"_s, m_tenant.companyId},
                                                              {u"provider_id"_s, providerId},
                                                              {u"destination_location_id"_s, locationId},
                                                              {u"doc_number"_s, u"DDT-2026-0001"_s},
                                                              {u"doc_date"_s, u"2026-03-05T09:07:00"_s}})
                           .value(u"id"_s)
                           .toString();
        // The document's id goes into the ticket row, so the document has to be inserted before
        // it.
        m_ticketId = addRow(u"Spedito"_s, QDateTime::currentDateTime(), m_tenant.storeId,
                            {{u"shipping_document_id"_s, m_documentId}});
        // Only the rows are written; no bytes are uploaded, so these paths can be listed but not
        // downloaded.
        for (const QString &name : {u"ddt"_s, u"foto"_s})
            m_admin->insert(u"attachments"_s, {{u"company_id"_s, m_tenant.companyId},
                                               {u"name"_s, name},
                                               {u"extension"_s, u"pdf"_s},
                                               {u"storage_path"_s, m_tenant.companyId + u"/shippingDocument/"_s + name},
                                               {u"shipping_document_id"_s, m_documentId}});
        // Without this entry the other company's empty timeline would prove nothing, as there
        // would be none to hide.
        testing::runTask(m_trackings->logQuickEvent(m_tenant.companyId, u"Spedito al laboratorio"_s, m_ticketId,
                                                    TrackingType::statusChange));
    }

    // Selects without a filter, so an empty answer means the server held the rows back, not that a
    // condition missed them.
    [[nodiscard]] QJsonArray theirRows(const QString &table)
    {
        return testing::runTask(m_theirClient->from(table).select(u"*"_s).execute()).rows();
    }

    // Declared before the repository whose sources read it, and so destroyed after it.
    testing::TestTenant m_theirs;
    std::shared_ptr<supabase::Client> m_theirClient;
    std::shared_ptr<TicketRepository> m_theirTickets;
    QString m_documentId;
    QString m_ticketId;
};

TEST_F(TicketsOfTwoCompanies, OursReadsTheShippedTicketWithItsDocumentAndFiles)
{
    const TicketModel ticket = testing::runTask(m_tickets->getTicketById(m_ticketId));
    // Asserted rather than expected, because the following checks dereference the document.
    ASSERT_TRUE(ticket.shippingDocument);
    EXPECT_EQ(ticket.shippingDocument->docNumber, u"DDT-2026-0001"_s);
    EXPECT_EQ(ticket.shippingDocument->docDate, QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
    EXPECT_EQ(ticket.shippingDocument->attachments.size(), 2);
    EXPECT_EQ(ticket.shippingDocument->packageCount, 1);
    EXPECT_EQ(ticket.shippingDocument->shippingReason, u"Riparazione esterna"_s);
    // The first page holds just the ticket from SetUp, which also shows that the owner's own view
    // is not empty.
    ASSERT_EQ(testing::runTask(m_tickets->fetchStoreTickets(0)).size(), 1u);
}

TEST_F(TicketsOfTwoCompanies, TheOtherCompanyReachesNoneOfItByIdStoreParentOrTable)
{
    EXPECT_TRUE(testing::failureOf(m_theirTickets->getTicketById(m_ticketId))
                    .startsWith(u"Exception: Errore nel recupero del dettaglio ticket: "_s));
    // Searches with the text of our ticket but under their own store, while the next call names
    // our company and store outright.
    EXPECT_TRUE(testing::runTask(m_theirTickets->fetchStoreTickets(0, u"Spedito"_s)).empty());
    EXPECT_TRUE(testing::runTask(m_theirTickets->fetchTickets(m_tenant.companyId, m_tenant.storeId)).empty());
    TrackingRepository theirTrackings(m_theirClient);
    EXPECT_TRUE(testing::runTask(theirTrackings.getTrackingsByParent(m_ticketId)).empty());
    for (const QString &table : {u"tickets"_s, u"trackings"_s, u"shipping_documents"_s})
        EXPECT_TRUE(theirRows(table).isEmpty()) << table.toStdString();

    // Their delete of our ticket removes nothing; their write into our company is refused.
    testing::runTask(m_theirTickets->deleteTicket(m_ticketId));
    // A delete that matches no visible row ends without error, so success of the call says
    // nothing; reading the ticket again as its owner does.
    EXPECT_NO_THROW(testing::runTask(m_tickets->getTicketById(m_ticketId)));
    // The draft already carries our company id; with the store replaced by theirs, the row names
    // our company and a store its writer belongs to.
    TicketModel intoOurs = draft(u"Intruso"_s);
    intoOurs.storeId = m_theirs.storeId;
    EXPECT_FALSE(testing::failureOf(m_theirTickets->insertTicket(intoOurs)).isEmpty());
    EXPECT_THROW(testing::runTask(theirTrackings.logQuickEvent(m_tenant.companyId, u"Intruso"_s, m_ticketId,
                                                               TrackingType::manualNote)),
                 std::exception);
}

TEST_F(TicketsOfTwoCompanies, TheOtherCompanysStreamOnOurStoreDeliversNothing)
{
    // Serves as the stream's owner and as the connection's context, which ends the delivery into
    // sizes when it is destroyed.
    QObject owner;
    supabase::TableStream *stream = m_theirTickets->getLatestStoreTicketsStream(m_tenant.storeId, &owner);
    std::vector<qsizetype> sizes;
    QObject::connect(stream, &supabase::TableStream::data, &owner,
                     [&sizes](const QJsonArray &rows) { sizes.push_back(rows.size()); });
    // Waits for the first delivery before anything is inserted. Otherwise sizes could stay empty
    // and the loop at the end would pass without checking a thing.
    ASSERT_TRUE(testing::waitUntil([&] { return !sizes.empty(); }));
    stored(draft(u"Nuovo nostro"_s));
    // Our own stream sees the new ticket; by then theirs has had every chance to.
    QObject mine;
    supabase::TableStream *ours = m_tickets->getLatestStoreTicketsStream(m_tenant.storeId, &mine);
    // Two rows: the shipped ticket from SetUp and the one just stored.
    ASSERT_TRUE(testing::waitUntil([&] { return ours->rows().size() == 2; }));
    for (const qsizetype size : sizes)
        EXPECT_EQ(size, 0);
}

} // namespace
} // namespace korvan
