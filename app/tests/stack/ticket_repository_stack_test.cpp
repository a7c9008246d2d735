/*
 * Checks the ticket repository against a running backend: what each write stores and announces,
 * how refusals read, and which rows the paged list, search, dashboard and live stream return.
 * Tests write through the repository when the write itself matters, and place rows with addRow
 * when they need chosen dates, stores or columns. changesSoFar() keeps counting through a test, so
 * the expected figure grows with each successful write and must stand still after a refused one.
 * Lists are compared by their request texts, which covers both content and order.
 */
#include "tickets_on_stack.h"

#include <supabase/stream.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Keeps the order of the tickets, so comparing the result with a list also checks the sorting.
QStringList requestsOf(const std::vector<TicketModel> &tickets)
{
    QStringList requests;
    for (const TicketModel &ticket : tickets)
        requests.append(ticket.request);
    return requests;
}

class TicketRepositoryOnStack : public testing::TicketsOnStack
{
protected:
    // The offset counts rows, not pages: the second page of twenty starts at 20. An empty search
    // or status leaves that filter out.
    std::vector<TicketModel> page(int offset, std::optional<QString> search = {},
                                  std::optional<TicketStatus> status = {})
    {
        return testing::runTask(m_tickets->fetchStoreTickets(offset, search, status));
    }

    // The brand has to be inserted first, because the model's row refers to it by id.
    QString modelId(const QString &brand, const QString &model)
    {
        const QString brandId =
            m_admin->insert(u"brands"_s, {{u"company_id"_s, m_tenant.companyId}, {u"name"_s, brand}})
                .value(u"id"_s)
                .toString();
        return m_admin->insert(u"models"_s, {{u"brand_id"_s, brandId}, {u"name"_s, model}}).value(u"id"_s).toString();
    }

    QString customerId(const QString &name, const QString &phone)
    {
        return m_admin
            ->insert(u"customers"_s,
                     {{u"company_id"_s, m_tenant.companyId}, {u"name"_s, name}, {u"phone_number"_s, phone}})
            .value(u"id"_s)
            .toString();
    }
};

TEST_F(TicketRepositoryOnStack, EachWriteIsStoredAndAnnouncedOnceAndTheDetailCarriesItsRelations)
{
    TicketModel ticket = draft(u"Schermo rotto"_s);
    // A reference typed by hand must not survive: the pattern checked below only fits a generated
    // number.
    ticket.referenceId = u"SCRITTO-A-MANO"_s;
    // The customer, brand and model names are given in lower case on purpose; the detail is
    // expected to show "Mario Rossi" and "Apple iPhone 13".
    ticket.customerId = customerId(u"mario rossi"_s, u"3331112222"_s);
    ticket.targetModelId = modelId(u"apple"_s, u"iphone 13"_s);
    ticket.assignedToId = m_tenant.staffId;
    ticket.customerPrice = 49.9;
    ticket.estimatedDeliveryAt = QDateTime(QDate::currentDate().addDays(2), QTime(9, 7));

    const TicketModel inserted = stored(ticket);
    EXPECT_EQ(changesSoFar(), 1);
    ASSERT_TRUE(inserted.id);
    ASSERT_TRUE(inserted.referenceId);
    EXPECT_TRUE(QRegularExpression(u"^TCK-\\d{4}-\\d{4}$"_s).match(*inserted.referenceId).hasMatch())
        << inserted.referenceId->toStdString();
    EXPECT_TRUE(inserted.createdAt);
    EXPECT_FALSE(inserted.customer) << "a row read back after a write has no embeds";
    // Typed 09:07 reads 09:07 again: stored in UTC, shown in local time.
    EXPECT_EQ(inserted.estimatedDeliveryAt, ticket.estimatedDeliveryAt);
    // QDateTime equality compares the instant, so a value left in UTC would pass the line above;
    // the time spec has to be checked separately.
    EXPECT_EQ(inserted.estimatedDeliveryAt->timeSpec(), Qt::LocalTime);

    const TicketModel next = stored(draft(u"Batteria"_s));
    // The last four digits are a running number: a ticket ending in 0007 must be followed by one
    // ending in 0008.
    EXPECT_EQ(next.referenceId->right(4).toInt(), inserted.referenceId->right(4).toInt() + 1);

    const TicketModel detail = testing::runTask(m_tickets->getTicketById(*inserted.id));
    ASSERT_TRUE(detail.customer);
    EXPECT_EQ(detail.customer->name, u"Mario Rossi"_s);
    EXPECT_EQ(detail.targetModelName, u"Apple iPhone 13"_s);
    EXPECT_TRUE(detail.createdByName);
    // The ticket was assigned to the tenant's staff member, who is also expected to be its
    // creator, so both names must agree.
    EXPECT_EQ(detail.assignedToName, detail.createdByName);
    // Relations that were not set must come back absent, not as empty values.
    EXPECT_FALSE(detail.sourceModelName);
    EXPECT_FALSE(detail.shippingDocument);
    EXPECT_DOUBLE_EQ(detail.customerPrice, 49.9);

    // The edit starts from the detail, so the update is given a model that also carries the
    // customer and the looked-up names.
    TicketModel edited = detail;
    edited.ticketStatus = TicketStatus::inProgress;
    edited.assignedToId.reset();
    const TicketModel updated = testing::runTask(m_tickets->updateTicket(edited));
    // Two inserts and one update make three; the detail read in between must not count.
    EXPECT_EQ(changesSoFar(), 3);
    EXPECT_EQ(updated.ticketStatus, TicketStatus::inProgress);
    EXPECT_FALSE(updated.assignedToId) << "the whole row is written: an absent assignee is cleared";
    EXPECT_EQ(updated.estimatedDeliveryAt, ticket.estimatedDeliveryAt);

    testing::runTask(m_tickets->deleteTicket(*inserted.id));
    EXPECT_EQ(changesSoFar(), 4);
    // Only the fixed start of the sentence is compared, as what follows it depends on the
    // underlying error.
    EXPECT_TRUE(testing::failureOf(m_tickets->getTicketById(*inserted.id))
                    .startsWith(u"Exception: Errore nel recupero del dettaglio ticket: "_s));
}

TEST_F(TicketRepositoryOnStack, AStatusWriteChangesTheStatusAloneSoAnotherScreensEditSurvives)
{
    const TicketModel listed = stored(draft(u"Vetro rotto"_s));
    // The listed copy plays the stale screen and this one the screen that saved a newer text.
    TicketModel editedElsewhere = listed;
    editedElsewhere.request = u"Vetro e cornice"_s;
    (void)testing::runTask(m_tickets->updateTicket(editedElsewhere));
    ASSERT_EQ(changesSoFar(), 2);

    // Only the id and the status are passed. Writing the whole listed row instead would bring back
    // "Vetro rotto" and lose the other edit.
    testing::runTask(m_tickets->updateTicketStatus(*listed.id, TicketStatus::closed));
    EXPECT_EQ(changesSoFar(), 3);
    const TicketModel now = testing::runTask(m_tickets->getTicketById(*listed.id));
    EXPECT_EQ(now.ticketStatus, TicketStatus::closed);
    EXPECT_EQ(now.request, u"Vetro e cornice"_s);
    // An empty id is refused with the same sentence as an update without an id, and the count
    // below stays at 3.
    EXPECT_EQ(testing::failureOf(m_tickets->updateTicketStatus(QString(), TicketStatus::closed)),
              u"Exception: Impossibile aggiornare un ticket senza ID"_s);
    EXPECT_EQ(changesSoFar(), 3);
}

TEST_F(TicketRepositoryOnStack, RefusedCallsCarryTheirSentenceAndAnnounceNothing)
{
    TicketModel withId = draft(u"Già salvato"_s);
    // An insert is refused for having an id and an update for lacking one, so the first two cases
    // turn on the model alone.
    withId.id = u"00000000-0000-0000-0000-000000000001"_s;
    TicketModel foreignStore = draft(u"Negozio inesistente"_s);
    foreignStore.storeId = u"00000000-0000-0000-0000-000000000002"_s;
    const QString missing = u"00000000-0000-0000-0000-000000000003"_s;
    // The id is well formed but matches no row: an update that touches nothing must be reported as
    // a failure, not pass for a success.
    TicketModel gone = draft(u"Sparito"_s);
    gone.id = missing;

    // The calls run one after another while this list is built; the loop below only compares the
    // sentences.
    const std::vector<std::pair<QString, QString>> cases{
        {testing::failureOf(m_tickets->insertTicket(withId)),
         u"Exception: Impossibile creare un ticket esistente, id not null"_s},
        {testing::failureOf(m_tickets->updateTicket(draft(u"Nuovo"_s))),
         u"Exception: Impossibile aggiornare un ticket senza ID"_s},
        {testing::failureOf(m_tickets->insertTicket(foreignStore)),
         u"Exception: Errore nella creazione del ticket: "_s},
        {testing::failureOf(m_tickets->updateTicket(gone)), u"Exception: Errore nell'aggiornamento del ticket: "_s},
        {testing::failureOf(m_tickets->deleteTicket(u"non-un-id"_s)),
         u"Exception: Errore nell'eliminazione del ticket: "_s},
        {testing::failureOf(m_tickets->getTicketById(missing)),
         u"Exception: Errore nel recupero del dettaglio ticket: "_s},
    };
    for (const auto &[failure, expected] : cases)
        EXPECT_TRUE(failure.startsWith(expected)) << failure.toStdString();
    // Announcing belongs after a successful write, so listeners do not reload for a change that
    // never happened.
    EXPECT_EQ(changesSoFar(), 0);
}

TEST_F(TicketRepositoryOnStack, UnlockCodesNeverReachTheFailureNorTheLog)
{
    // A refused row whose backend message quotes one of the codes back.
    TicketModel ticket = draft(u"Codici"_s);
    // The two codes differ so that each can be traced: the first is also the refused value, the
    // second merely travels in the same row.
    ticket.targetPassword = u"pin-9357"_s;
    ticket.sourcePassword = u"sblocco-4410"_s;
    // A model id is expected here, so the code itself becomes the value the backend complains
    // about.
    ticket.targetModelId = ticket.targetPassword;
    ::testing::internal::CaptureStderr();
    // Only this insert runs while stderr is captured, so the log holds what the failing write
    // printed.
    const QString failure = testing::failureOf(m_tickets->insertTicket(ticket));
    const QString log = QString::fromStdString(::testing::internal::GetCapturedStderr());
    // The insert must really have failed, otherwise the missing codes below would prove nothing.
    EXPECT_TRUE(failure.startsWith(u"Exception: Errore nella creazione del ticket: "_s)) << failure.toStdString();
    for (const QString &text : {failure, log}) {
        EXPECT_FALSE(text.contains(u"pin-9357"_s)) << text.toStdString();
        EXPECT_FALSE(text.contains(u"sblocco-4410"_s)) << text.toStdString();
    }
}

TEST_F(TicketRepositoryOnStack, PagesOfTwentyNewestFirstOfTheCurrentStoreOnly)
{
    // Dates are set one minute apart in the past, so the order does not depend on how fast the
    // rows are inserted.
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    // The index is padded to two digits, giving T00 as the oldest and T24 as the newest.
    for (int index = 0; index < 25; ++index)
        addRow(u"T%1"_s.arg(index, 2, 10, QChar(u'0')), start.addSecs(60 * index), m_tenant.storeId);
    // At one hour after the start this row is newer than T24, at 24 minutes, so it would head the
    // first page if the store were not filtered.
    addRow(u"Altro negozio"_s, start.addSecs(3600), m_otherStoreId);

    // Of 25 rows the first page takes T24 down to T05, which leaves five for offset 20.
    const QStringList first = requestsOf(page(0));
    ASSERT_EQ(first.size(), 20);
    EXPECT_EQ(first.front(), u"T24"_s);
    EXPECT_EQ(first.back(), u"T05"_s);
    EXPECT_EQ(requestsOf(page(20)), (QStringList{u"T04"_s, u"T03"_s, u"T02"_s, u"T01"_s, u"T00"_s}));

    // The repository sees the change without being rebuilt, and no current store gives an empty
    // page instead of the tickets of every store.
    m_storeId.reset();
    EXPECT_TRUE(page(0).empty());
}

TEST_F(TicketRepositoryOnStack, SearchMatchesTheTicketTextsOrItsCustomerLiterallyAndStatusNarrows)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The four rows are ten seconds apart, so an unfiltered list reads Vetro, Batteria, Porta di
    // ricarica, Display.
    addRow(u"Display 12 34 rotto"_s, now.addSecs(-50), m_tenant.storeId);
    addRow(u"Porta di ricarica"_s, now.addSecs(-40), m_tenant.storeId,
           {{u"customer_id"_s, customerId(u"giulia bianchi"_s, u"3479990000"_s)}});
    // The serial number holds brackets, a dot and quotes, which have a meaning in the backend's
    // filter syntax and must still be found as plain text.
    addRow(u"Batteria"_s, now.addSecs(-30), m_tenant.storeId,
           {{u"target_sn"_s, u"IMEI-(7).\"x\""_s}, {u"ticket_status"_s, u"ready"_s}});
    addRow(u"Vetro"_s, now.addSecs(-20), m_tenant.storeId, {{u"internal_notes"_s, u"ordinato ricambio"_s}});

    // "12,34" has to find the text "12 34", and "347999" the start of the customer's phone number.
    // "RICAMBIO" shows that case is ignored and internal notes are searched. The term shaped like
    // a filter must be taken as text and find nothing, while a blank term counts as no search.
    const std::vector<std::pair<QString, QStringList>> cases{
        {u"12,34"_s, {u"Display 12 34 rotto"_s}},
        {u"Bianchi"_s, {u"Porta di ricarica"_s}},
        {u"347999"_s, {u"Porta di ricarica"_s}},
        {u"(7).\"x\""_s, {u"Batteria"_s}},
        {u"RICAMBIO"_s, {u"Vetro"_s}},
        {u"a,b),store_id.is.null"_s, {}},
        {u"   "_s, {u"Vetro"_s, u"Batteria"_s, u"Porta di ricarica"_s, u"Display 12 34 rotto"_s}},
    };
    for (const auto &[term, expected] : cases)
        EXPECT_EQ(requestsOf(page(0, term)), expected) << term.toStdString();
    EXPECT_EQ(requestsOf(page(0, {}, TicketStatus::ready)), QStringList{u"Batteria"_s});
    // Search and status must both hold: "Batteria" exists but is ready, so asking for open tickets
    // finds none.
    EXPECT_TRUE(page(0, u"Batteria"_s, TicketStatus::open).empty());
}

TEST_F(TicketRepositoryOnStack, DashboardReadsTheTenNewestOfTheStoreAndOfNoStore)
{
    // The store's query has eleven candidates: N0 to N7, two rows without a store and the store's
    // oldest. The limit of ten therefore drops exactly "Il più vecchio".
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int index = 0; index < 8; ++index)
        addRow(u"N%1"_s.arg(index), start.addSecs(60 * index), m_tenant.storeId);
    // A ticket without a store belongs in the store's dashboard too, and as the newest candidate
    // it must come first.
    addRow(u"Senza negozio"_s, start.addSecs(3600), std::nullopt);
    addRow(u"Altro negozio"_s, start.addSecs(7200), m_otherStoreId);
    addRow(u"Più vecchio"_s, start.addSecs(-60), std::nullopt);
    addRow(u"Il più vecchio"_s, start.addSecs(-120), m_tenant.storeId);

    const QStringList mine =
        requestsOf(testing::runTask(m_tickets->fetchTickets(m_tenant.companyId, m_tenant.storeId)));
    EXPECT_EQ(mine.size(), 10);
    EXPECT_EQ(mine.front(), u"Senza negozio"_s);
    EXPECT_FALSE(mine.contains(u"Altro negozio"_s));
    EXPECT_FALSE(mine.contains(u"Il più vecchio"_s));
    // Without a store argument the other store's ticket counts as well and, two hours after the
    // start, is the newest of twelve rows.
    const QStringList all = requestsOf(testing::runTask(m_tickets->fetchTickets(m_tenant.companyId)));
    EXPECT_EQ(all.front(), u"Altro negozio"_s);
    EXPECT_EQ(all.size(), 10);
}

TEST_F(TicketRepositoryOnStack, TheLiveStreamFollowsTheStoreOnly)
{
    addRow(u"Prima"_s, QDateTime::currentDateTime().addSecs(-60), m_tenant.storeId);
    // Owner is also the context of the connection below, so the handler is disconnected when it is
    // destroyed.
    QObject owner;
    supabase::TableStream *stream = m_tickets->getLatestStoreTicketsStream(m_tenant.storeId, &owner);
    std::vector<QStringList> snapshots;
    QObject::connect(stream, &supabase::TableStream::data, &owner, [&snapshots](const QJsonArray &rows) {
        snapshots.push_back(requestsOf(TicketRepository::ticketsFromRows(rows)));
    });
    // The first snapshot must be in before anything is written: it is the baseline for counting
    // changes, and the later wait calls back() on the vector.
    ASSERT_TRUE(testing::waitUntil([&] { return !snapshots.empty(); }));
    EXPECT_EQ(snapshots.back(), QStringList{u"Prima"_s});
    const std::size_t before = snapshots.size();

    // Written before "Nuovo", so waiting for the later ticket gives this one time to show up if
    // the stream let it through.
    TicketModel elsewhere = draft(u"Altro negozio"_s);
    elsewhere.storeId = m_otherStoreId;
    stored(elsewhere);
    stored(draft(u"Nuovo"_s));
    ASSERT_TRUE(testing::waitUntil([&] { return snapshots.back().contains(u"Nuovo"_s); }));
    EXPECT_EQ(snapshots.back(), (QStringList{u"Nuovo"_s, u"Prima"_s}));
    // "Prima", committed before the channel joined, may still arrive as a change once it has: it replaces the row
    // the first fetch read and the list stays the same. What counts is that the list changed once, for "Nuovo".
    std::size_t changes = 0;
    // Starts at the first snapshot after the baseline, so i - 1 is valid. With [Prima], [Prima],
    // [Nuovo, Prima] and before at 1, the repeat adds 0 and the last adds 1.
    for (std::size_t i = before; i < snapshots.size(); ++i)
        changes += snapshots[i] != snapshots[i - 1] ? 1 : 0;
    EXPECT_EQ(changes, 1U) << "the other store's ticket changed the stream";
    // Looks at each snapshot, since a ticket that appeared briefly and vanished would not be in
    // the last one.
    for (const QStringList &snapshot : snapshots)
        EXPECT_FALSE(snapshot.contains(u"Altro negozio"_s));
}

} // namespace
} // namespace korvan
