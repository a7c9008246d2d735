/*
 * Drives the ticket form cubit on repositories that talk to a running backend, then checks what
 * was stored rather than just what the cubit reports. A test takes a cubit from holder(), which
 * wires in the fixture's ticket and tracking repositories, runs its asynchronous steps through
 * runTask, and reads the result back through a repository or the admin client. A new form goes
 * through initForm, edits and saveTicket, while a stored ticket is handed to the cubit and its
 * repair steps are called directly. The last test repeats the wiring for a second tenant to show
 * that tickets stay within their company.
 */
#include "tickets_on_stack.h"

#include "features/customers/data/customer_repository.h"
#include "features/tickets/blocs/ticket_form_cubit.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The ticket holder on the real repositories, as the shop's owner.
class TicketFormOnStack : public testing::TicketsOnStack
{
protected:
    // The company and store are passed as callbacks on the fixture's members, so the cubit must
    // not be used after the fixture is gone. A stored ticket can be passed in to start from;
    // without one the caller runs initForm first.
    std::shared_ptr<TicketFormCubit> holder(std::optional<TicketModel> ticket = std::nullopt)
    {
        StaffMemberModel owner;
        owner.id = m_tenant.staffId;
        owner.name = u"Titolare"_s;
        auto customers = std::make_shared<CustomerRepository>(m_client, [this] { return m_companyId; });
        return std::make_shared<TicketFormCubit>(
            TicketFormSources::of(
                m_tickets, customers, m_trackings, [this] { return m_companyId; }, [this] { return m_storeId; }),
            owner, std::move(ticket));
    }

    // Inserts through the admin client and converts the returned row, so the model carries the id
    // the backend gave it. No alternative number is set, which lets the first test see that one
    // arrive.
    CustomerModel customer(const QString &name)
    {
        const QJsonObject row = m_admin->insert(
            u"customers"_s,
            {{u"company_id"_s, m_tenant.companyId}, {u"name"_s, name}, {u"phone_number"_s, u"3330001111"_s}});
        return readRecord<CustomerModel>(row);
    }

    // Returns raw rows, so a test can check a column's null as stored, before any conversion to a
    // model.
    QJsonArray timelineOf(const QString &ticketId) const
    {
        return m_admin->select(u"trackings"_s, u"parent_id"_s, ticketId);
    }
};

TEST_F(TicketFormOnStack, ANewTicketIsNumberedDatedAndGivesTheCustomerItsAlternativeNumber)
{
    const auto cubit = holder();
    testing::runTask(cubit->initForm(std::nullopt, std::nullopt));
    cubit->updateCustomer(customer(u"Mario Rossi"_s));
    cubit->edit([](TicketModel &ticket) {
        ticket.request = u"Schermo rotto"_s;
        // The outer spaces are deliberate: the customer's row must end up with "347 0000000",
        // trimmed at both ends but with the inner space kept.
        ticket.alternativePhoneNumber = u" 347 0000000 "_s;
        ticket.customerPrice = 12.5;
    });
    testing::runTask(cubit->saveTicket());
    // The message is dereferenced only when the assertion fails, so a successful save needs no
    // error text.
    ASSERT_EQ(cubit->state().status, TicketFormStatus::success) << cubit->state().errorMessage->toStdString();
    const TicketModel saved = cubit->state().ticket;
    ASSERT_TRUE(saved.id);
    EXPECT_TRUE(saved.referenceId && saved.referenceId->startsWith(u"TCK-"_s));
    EXPECT_EQ(saved.customer->name, u"Mario Rossi"_s);

    // The receipt printed now carries the stored row's date.
    const TicketModel detail = testing::runTask(m_tickets->getTicketById(*saved.id));
    // Two empty optionals compare equal, so the date must be present before the comparison below
    // proves anything.
    ASSERT_TRUE(saved.createdAt);
    EXPECT_EQ(saved.createdAt, detail.createdAt);
    EXPECT_EQ(detail.customerPrice, 12.5);
    EXPECT_EQ(detail.storeId, m_tenant.storeId);
    EXPECT_EQ(detail.createdById, m_tenant.staffId);

    // Reads the customer's own row, since the number was typed on the ticket and must be copied
    // over to the customer.
    const QJsonArray customers = m_admin->select(u"customers"_s, u"id"_s, *saved.customerId);
    ASSERT_EQ(customers.size(), 1);
    EXPECT_EQ(customers[0].toObject().value(u"alternative_phone_number"_s).toString(), u"347 0000000"_s);
}

TEST_F(TicketFormOnStack, EachStepOfTheRepairIsStoredWithItsTimelineEntry)
{
    const auto cubit = holder(stored(draft(u"Non si accende"_s)));
    const QString id = *cubit->state().ticket.id;
    EXPECT_EQ(testing::runTask(cubit->takeInCharge(m_tenant.staffId, u"Titolare"_s)), std::nullopt);
    // Both the status name and the note must show up in the stored message checked below.
    EXPECT_EQ(testing::runTask(cubit->pauseTicket(TicketStatus::waitingForQuote, u"cliente non risponde"_s)),
              std::nullopt);
    EXPECT_EQ(testing::runTask(cubit->completeTicket(TicketResult::failure, 0)), std::nullopt);

    const TicketModel detail = testing::runTask(m_tickets->getTicketById(id));
    EXPECT_EQ(detail.ticketStatus, TicketStatus::ready);
    EXPECT_EQ(detail.ticketResult, TicketResult::failure);
    EXPECT_EQ(detail.customerPrice, 0);
    EXPECT_EQ(detail.assignedToId, m_tenant.staffId);

    const std::vector<TrackingModel> entries = testing::runTask(m_trackings->getTrackingsByParent(id));
    QStringList messages;
    // Entries come newest first, so prepending turns completed, paused, taken into the order in
    // which the steps were made.
    for (const TrackingModel &entry : entries) {
        messages.prepend(entry.message);
        // Only takeInCharge is given a staff id; the pause and the completion must carry the same
        // one without being told.
        EXPECT_EQ(entry.staffId, m_tenant.staffId);
        EXPECT_FALSE(entry.isInternal);
        EXPECT_EQ(entry.eventType, TrackingType::statusChange);
    }
    EXPECT_EQ(messages, (QStringList{u"Ticket preso in carico. Inizio lavorazione."_s,
                                     u"Lavorazione sospesa (waitingForQuote). Note: cliente non risponde"_s,
                                     u"Lavorazione completata. Esito: Non riparabile/Preventivo rifiutato. Il "
                                     u"dispositivo è pronto per il ritiro."_s}));
}

TEST_F(TicketFormOnStack, APauseWithoutAnAssigneeNamesNobody)
{
    const TicketModel unassigned = stored(draft(u"Batteria"_s));
    // The case rests on this: holder() still sets an owner, so a null staff_id below shows that
    // the owner does not stand in for an absent assignee.
    ASSERT_FALSE(unassigned.assignedToId);
    const auto cubit = holder(unassigned);
    // With an empty note the message must end after the status, without the "Note:" part.
    EXPECT_EQ(testing::runTask(cubit->pauseTicket(TicketStatus::waitingForParts, QString())), std::nullopt);
    const QJsonArray rows = timelineOf(*unassigned.id);
    ASSERT_EQ(rows.size(), 1);
    // A missing key would read as undefined, for which isNull() is false, so the column must be
    // there and hold null.
    EXPECT_TRUE(rows[0].toObject().value(u"staff_id"_s).isNull());
    EXPECT_EQ(rows[0].toObject().value(u"message"_s).toString(), u"Lavorazione sospesa (waitingForParts)."_s);
}

TEST_F(TicketFormOnStack, AnotherCompanysTicketIsNotFoundAndStaysAsItWas)
{
    const QString mine = *stored(draft(u"Schermo"_s)).id;
    const testing::TestTenant theirs = m_admin->createTenant(u"form-other"_s);
    auto theirClient = testing::signedInClient(m_stack, theirs.user.email, theirs.user.password);
    // The callbacks hold a reference to theirs, which is declared earlier and so outlives the
    // repositories and the cubit.
    auto theirTickets = repositoryFor(
        theirClient, [&theirs] { return std::optional(theirs.companyId); },
        [&theirs] { return std::optional(theirs.storeId); });
    auto customers =
        std::make_shared<CustomerRepository>(theirClient, [&theirs] { return std::optional(theirs.companyId); });
    TicketFormCubit stranger(TicketFormSources::of(
        theirTickets, customers, std::make_shared<TrackingRepository>(theirClient),
        [&theirs] { return std::optional(theirs.companyId); }, [&theirs] { return std::optional(theirs.storeId); }));
    // The ticket is asked for by id alone; the refusal is read from the cubit's state, not caught
    // as an exception.
    testing::runTask(stranger.initForm(std::nullopt, mine));
    EXPECT_EQ(stranger.state().status, TicketFormStatus::failure);
    EXPECT_EQ(stranger.state().errorMessage, u"Ticket non trovato"_s);
    // The admin client still finds the row, so "not found" came from asking as another company and
    // not from a deleted ticket.
    EXPECT_EQ(m_admin->select(u"tickets"_s, u"id"_s, mine).size(), 1);
}

} // namespace
} // namespace korvan
