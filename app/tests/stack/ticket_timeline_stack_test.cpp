/*
 * Checks a ticket's timeline on a running backend, first through the tracking repository and then
 * through the cubit that holds it for a screen. Entries are written for a stored ticket and read
 * back by that ticket's id, newest first. The second test keeps one cubit while the session's
 * company changes, to show that the company is looked up at each write.
 */
#include "tickets_on_stack.h"

#include "features/tracking/blocs/tracking_cubit.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Keeps the order in which the entries were read, so a comparison also checks the sorting.
QStringList messagesOf(const std::vector<TrackingModel> &entries)
{
    QStringList messages;
    for (const TrackingModel &entry : entries)
        messages.append(entry.message);
    return messages;
}

using TicketTimelineOnStack = testing::TicketsOnStack;

TEST_F(TicketTimelineOnStack, EntriesAreWrittenForTheTicketAndReadNewestFirstWithTheirWriter)
{
    const QString ticketId = *stored(draft(u"Schermo"_s)).id;
    // A second ticket with its own entry shows that reading by parent leaves other tickets'
    // entries out.
    const QString otherTicket = *stored(draft(u"Batteria"_s)).id;
    testing::runTask(m_trackings->logQuickEvent(m_tenant.companyId, u"Presa in carico"_s, ticketId,
                                                TrackingType::statusChange, true, m_tenant.staffId));
    // No staff id is passed, so the entry must come back with neither a writer's id nor a name.
    testing::runTask(m_trackings->logQuickEvent(m_tenant.companyId, u"Pronto al ritiro"_s, ticketId,
                                                TrackingType::manualNote, false));
    testing::runTask(
        m_trackings->logQuickEvent(m_tenant.companyId, u"Altro ticket"_s, otherTicket, TrackingType::manualNote));

    const std::vector<TrackingModel> entries = testing::runTask(m_trackings->getTrackingsByParent(ticketId));
    // Stops the test on a wrong count, because the lines below index both entries.
    ASSERT_EQ(messagesOf(entries), (QStringList{u"Pronto al ritiro"_s, u"Presa in carico"_s}));
    EXPECT_FALSE(entries[0].staffId);
    EXPECT_FALSE(entries[0].staffName);
    EXPECT_FALSE(entries[0].isInternal);
    EXPECT_EQ(entries[0].eventType, TrackingType::manualNote);
    EXPECT_EQ(entries[1].staffId, m_tenant.staffId);
    EXPECT_TRUE(entries[1].staffName && !entries[1].staffName->isEmpty());
    EXPECT_TRUE(entries[1].isInternal);
    EXPECT_EQ(entries[1].eventType, TrackingType::statusChange);
    EXPECT_EQ(entries[1].parentType, TrackingParentType::ticket);
    EXPECT_EQ(entries[1].createdAt.timeSpec(), Qt::LocalTime);
    // Two minutes allow for clocks that differ in either direction, yet a UTC time misread as
    // local would be off by far more in a zone an hour away.
    EXPECT_LT(qAbs(entries[1].createdAt.secsTo(QDateTime::currentDateTime())), 120);
}

TEST_F(TicketTimelineOnStack, TheHolderWritesANoteForTheSessionsCompanyOfTheMoment)
{
    const QString ticketId = *stored(draft(u"Schermo"_s)).id;
    // The company is given as a callback, not a value, which is what lets the same cubit follow
    // the change made below.
    TrackingCubit timeline(TrackingSources::of(m_trackings), [this] { return m_companyId; });
    testing::runTask(timeline.addTimelineEvent(true, u"pezzo ordinato"_s, ticketId));
    // Adding a note also refreshes the held list; the test never loads it separately.
    ASSERT_EQ(timeline.state().trackings.size(), 1);
    EXPECT_FALSE(timeline.state().isLoading);
    EXPECT_EQ(timeline.state().trackings.front().companyId, m_tenant.companyId);

    // Another sign-in in the same run: the holder writes for the new company, which the old one's
    // ticket does not belong to, so the backend refuses it instead of filing it under the old company.
    const testing::TestTenant theirs = m_admin->createTenant(u"timeline-other"_s);
    m_companyId = theirs.companyId;
    // The refusal leaves the cubit as an exception, so the caller has to handle it.
    EXPECT_THROW(testing::runTask(timeline.addTimelineEvent(true, u"nota"_s, ticketId)), std::exception);
}

} // namespace
} // namespace korvan
