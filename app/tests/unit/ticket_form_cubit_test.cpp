/*
 * Drives the cubit behind the ticket form through opening, editing, saving, quick drafts, work
 * steps and deletion, against a backend played by the fixture. A test first sets what the backend
 * holds or refuses (fetched, insertFailure, timelineFailure and the like), then calls the cubit,
 * then compares its state with what was sent: inserted, updated, customers, steps and removed.
 * These lists grow during a test, so loops clear the ones they count. Most calls are done by the
 * time they return; where two must overlap, heldStores keeps the answers back until the test
 * resolves them.
 */
#include "fake_ticket_form_access.h"

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::StateRecorder;
using testing::ticketCustomer;

using TicketFormCubitTest = testing::TicketFormFixture;

// Sets only the id and the name, the two values a new ticket takes over as its creator.
StaffMemberModel operatorNamed(const QString &id, const QString &name)
{
    StaffMemberModel member;
    member.id = id;
    member.name = name;
    return member;
}

TEST(TicketFormMessagesTest, PauseAndCompletionSayWhatHappened)
{
    // The pause text shows the status by its code name and adds " Note: …" only when a note was
    // given; with an empty one the sentence ends after the bracket. Both results announce that the
    // device can be collected.
    const struct
    {
        QString actual;
        QString expected;
    } cases[] = {
        {pauseTimelineMessage(TicketStatus::waitingForQuote, QString()), u"Lavorazione sospesa (waitingForQuote)."_s},
        {pauseTimelineMessage(TicketStatus::waitingForQuote, u"cliente non risponde"_s),
         u"Lavorazione sospesa (waitingForQuote). Note: cliente non risponde"_s},
        {pauseTimelineMessage(TicketStatus::waitingForParts, QString()), u"Lavorazione sospesa (waitingForParts)."_s},
        {completionTimelineMessage(TicketResult::success),
         u"Lavorazione completata. Esito: Riparato con successo. Il dispositivo è pronto per il ritiro."_s},
        {completionTimelineMessage(TicketResult::failure),
         u"Lavorazione completata. Esito: Non riparabile/Preventivo rifiutato. Il dispositivo è pronto per il ritiro."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST_F(TicketFormCubitTest, ANewTicketIsAnOpenRepairOfTheSessionWrittenByTheOperator)
{
    const auto cubit = open(operatorNamed(u"s1"_s, u"Anna"_s));
    // The creator is already filled in here, before initForm has run.
    EXPECT_EQ(cubit->state().status, TicketFormStatus::initial);
    EXPECT_EQ(cubit->state().ticket.createdById, u"s1"_s);
    EXPECT_EQ(cubit->state().ticket.createdByName, u"Anna"_s);
    (void)cubit->initForm(std::nullopt, std::nullopt);
    const TicketModel &ticket = cubit->state().ticket;
    EXPECT_EQ(cubit->state().status, TicketFormStatus::ready);
    EXPECT_EQ(ticket.companyId, u"co"_s);
    EXPECT_EQ(ticket.storeId, u"here"_s);
    EXPECT_EQ(ticket.ticketStatus, TicketStatus::open);
    EXPECT_EQ(ticket.ticketType, TicketType::repair);
    // Having no id is what marks a ticket as not stored yet: saving inserts it, and the work steps
    // leave it alone.
    EXPECT_FALSE(ticket.id);

    // A session without company or store must still open a form. The company then becomes an empty
    // string, while the store and the creator's name stay unset.
    companyId.reset();
    storeId.reset();
    const auto nowhere = open();
    (void)nowhere->initForm(std::nullopt, std::nullopt);
    EXPECT_EQ(nowhere->state().ticket.companyId, QString());
    EXPECT_FALSE(nowhere->state().ticket.storeId);
    EXPECT_FALSE(nowhere->state().ticket.createdByName);
}

TEST_F(TicketFormCubitTest, AnIdIsReadOrReportedMissing)
{
    // Set before initForm, which reads the ticket from the fixture by its id.
    fetched = storedTicket();
    const auto cubit = open();
    StateRecorder recorder(*cubit);
    (void)cubit->initForm(std::nullopt, u"t9"_s);
    // Exactly two states: loading at once, then the outcome. The failing read below goes the same
    // way.
    ASSERT_EQ(recorder.states().size(), 2u);
    EXPECT_EQ(recorder.states()[0].status, TicketFormStatus::loading);
    EXPECT_EQ(cubit->state().status, TicketFormStatus::ready);
    EXPECT_EQ(cubit->state().ticket, *fetched);

    // The fixture still holds t9, so asking for another id takes the not-found path.
    const auto missing = open();
    StateRecorder missed(*missing);
    (void)missing->initForm(std::nullopt, u"nope"_s);
    ASSERT_EQ(missed.states().size(), 2u);
    EXPECT_EQ(missed.states()[0].status, TicketFormStatus::loading);
    EXPECT_EQ(missing->state().status, TicketFormStatus::failure);
    EXPECT_EQ(missing->state().errorMessage, u"Ticket non trovato"_s);

    // A ticket handed over wins over an id: no lookup of "ignored" may happen, as it would end in
    // failure. TicketStatus::ready is the state of the repair, TicketFormStatus::ready that of the
    // form.
    const auto given = open();
    (void)given->initForm(storedTicket(TicketStatus::ready), u"ignored"_s);
    EXPECT_EQ(given->state().ticket.ticketStatus, TicketStatus::ready);
    EXPECT_EQ(given->state().status, TicketFormStatus::ready);
}

TEST_F(TicketFormCubitTest, EditsKeepTheStatusClearTheMessageAndEmptyTheDeliveryOnlyWhenAsked)
{
    const auto cubit = open();
    (void)cubit->saveTicket();
    // The refused save only serves to put the form in failure with a message, so that the edit has
    // something to clear.
    ASSERT_EQ(cubit->state().status, TicketFormStatus::failure);
    const QDateTime delivery(QDate(2025, 3, 5), QTime(9, 7));
    cubit->edit([&delivery](TicketModel &ticket) {
        ticket.ticketType = TicketType::dataTransfer;
        ticket.request = u"schermo rotto"_s;
        ticket.customerPrice = 12.5;
        ticket.estimatedDeliveryAt = delivery;
    });
    // An edit takes away the message but not the status, which stays at failure until another
    // action changes it.
    EXPECT_EQ(cubit->state().status, TicketFormStatus::failure);
    EXPECT_FALSE(cubit->state().errorMessage);
    EXPECT_EQ(cubit->state().ticket.ticketType, TicketType::dataTransfer);
    EXPECT_EQ(cubit->state().ticket.request, u"schermo rotto"_s);
    EXPECT_EQ(cubit->state().ticket.customerPrice, 12.5);
    // Sets one field through a pointer to member. The two checks after it show that the delivery
    // date and the request from the earlier edit survive.
    cubit->set(&TicketModel::internalNotes, u"graffio"_s);
    EXPECT_EQ(cubit->state().ticket.estimatedDeliveryAt, delivery);
    EXPECT_EQ(cubit->state().ticket.request, u"schermo rotto"_s);
    // Passing nullopt is the explicit way to empty the date; other edits leave it as it is.
    cubit->set(&TicketModel::estimatedDeliveryAt, std::nullopt);
    EXPECT_FALSE(cubit->state().ticket.estimatedDeliveryAt);

    cubit->updateTargetModel(u"m1"_s, u"Apple iPhone 13"_s);
    cubit->updateSourceModel(u"m2"_s, u"Samsung S10"_s);
    EXPECT_EQ(cubit->state().ticket.targetModelName, u"Apple iPhone 13"_s);
    EXPECT_EQ(cubit->state().ticket.sourceModelId, u"m2"_s);
}

TEST_F(TicketFormCubitTest, ACustomerGivesTheAlternativeNumberOnlyWhenTheTicketHasNone)
{
    // A number of only spaces counts as none, so the customer's is taken; a real one on the ticket
    // is kept even when the customer has another. With neither, the field stays empty.
    const struct
    {
        std::optional<QString> ticketNumber;
        QString customerNumber;
        std::optional<QString> expected;
    } cases[] = {
        {std::nullopt, u" 347 0000000 "_s, u"347 0000000"_s},
        {u"  "_s, u"347 0000000"_s, u"347 0000000"_s},
        {u" 333 1234567 "_s, u"347 0000000"_s, u"333 1234567"_s},
        {std::nullopt, QString(), std::nullopt},
    };
    for (const auto &c : cases) {
        const auto cubit = open();
        cubit->set(&TicketModel::alternativePhoneNumber, c.ticketNumber);
        cubit->updateCustomer(ticketCustomer(u"c1"_s, c.customerNumber));
        EXPECT_EQ(cubit->state().ticket.customerId, u"c1"_s);
        EXPECT_EQ(cubit->state().ticket.customer->id, u"c1"_s);
        // Both sides are compared with unset read as empty, and the ticket's number is trimmed
        // first, so the test does not settle whether spaces are kept in the field.
        EXPECT_EQ(cubit->state().ticket.alternativePhoneNumber.value_or(QString()).trimmed(),
                  c.expected.value_or(QString()))
            << c.customerNumber.toStdString();
    }
}

TEST_F(TicketFormCubitTest, SavingWithoutACustomerFailsAndSendsNothing)
{
    const auto cubit = open();
    (void)cubit->initForm(std::nullopt, std::nullopt);
    // Attached after initForm, so that only the states of the save are counted.
    StateRecorder recorder(*cubit);
    (void)cubit->saveTicket();
    ASSERT_EQ(recorder.states().size(), 2u);
    // The customer is looked for after the form has gone to saving, so even this refusal passes
    // through that state.
    EXPECT_EQ(recorder.states()[0].status, TicketFormStatus::saving);
    EXPECT_EQ(cubit->state().status, TicketFormStatus::failure);
    EXPECT_EQ(cubit->state().errorMessage, u"Exception: Seleziona un cliente prima di salvare."_s);
    EXPECT_TRUE(inserted.empty());
    EXPECT_TRUE(updated.empty());

    // The draft has the same precondition but its own message, and reports the refusal by
    // returning no id. The failure just before does not stop it from running.
    EXPECT_EQ(testing::runTask(cubit->saveTicketDraft()), std::nullopt);
    EXPECT_EQ(cubit->state().errorMessage, u"Exception: Seleziona un cliente prima di poter usare il QR."_s);
    EXPECT_TRUE(inserted.empty());
}

TEST_F(TicketFormCubitTest, TheFirstSaveInsertsAndKeepsTheFormsNamesWithTheRowsIdNumberAndDate)
{
    const auto cubit = open(operatorNamed(u"s1"_s, u"Anna"_s));
    (void)cubit->initForm(std::nullopt, std::nullopt);
    cubit->updateCustomer(ticketCustomer(u"c1"_s));
    cubit->updateTargetModel(u"m1"_s, u"Apple iPhone 13"_s);
    (void)cubit->saveTicket();
    ASSERT_EQ(inserted.size(), 1u);
    // The state now joins two sources: id, reference and creation date come from the stored row,
    // while customer, model and operator names are those the form already held.
    const TicketModel &ticket = cubit->state().ticket;
    EXPECT_EQ(cubit->state().status, TicketFormStatus::success);
    EXPECT_EQ(ticket.id, u"t1"_s);
    EXPECT_EQ(ticket.referenceId, u"TK-1"_s);
    EXPECT_EQ(ticket.createdAt, storedAt);
    EXPECT_EQ(ticket.customer->name, u"Mario Rossi"_s);
    EXPECT_EQ(ticket.targetModelName, u"Apple iPhone 13"_s);
    EXPECT_EQ(ticket.createdByName, u"Anna"_s);

    (void)cubit->saveTicket();
    // The id taken from the first answer turns the second save into an update. Were it not kept,
    // the same ticket would be inserted twice.
    EXPECT_EQ(inserted.size(), 1u);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].id, u"t1"_s);
}

TEST_F(TicketFormCubitTest, TheAlternativeNumberGoesBackToTheCustomerWhenItIsNew)
{
    // The customer is written only if the typed number differs from theirs once trimmed: " 333
    // 1234567 " equals "333 1234567", so nothing is sent. The last case makes that write fail,
    // which must not spoil the save of the ticket.
    const struct
    {
        QString customerNumber;
        bool customerFails;
        bool written;
    } cases[] = {
        {QString(), false, true},
        {u" 333 1234567 "_s, false, false},
        {QString(), true, false},
    };
    for (const auto &c : cases) {
        customers.clear();
        customerFailure = c.customerFails;
        const auto cubit = open(std::nullopt, storedTicket());
        cubit->updateCustomer(ticketCustomer(u"c1"_s, c.customerNumber));
        // Typed after the customer is chosen, since choosing one may fill an empty number on the
        // ticket.
        cubit->set(&TicketModel::alternativePhoneNumber, u"333 1234567"_s);
        (void)cubit->saveTicket();
        EXPECT_EQ(cubit->state().status, TicketFormStatus::success);
        ASSERT_EQ(customers.size(), c.written ? 1u : 0u) << c.customerNumber.toStdString();
        if (c.written) {
            EXPECT_EQ(customers[0].alternativePhoneNumber, u"333 1234567"_s);
        }
        // The form's copy of the customer keeps its old number, even in the case where the new one
        // was written.
        EXPECT_EQ(cubit->state().ticket.customer->alternativePhoneNumber, c.customerNumber);
    }
}

TEST_F(TicketFormCubitTest, ARefusedSaveKeepsTheTicketAsTheFormHeldIt)
{
    insertFailure = u"Errore nella creazione del ticket: rete assente"_s;
    const auto cubit = open();
    (void)cubit->initForm(std::nullopt, std::nullopt);
    cubit->updateCustomer(ticketCustomer(u"c1"_s));
    cubit->set(&TicketModel::request, u"non si accende"_s);
    // A copy, not a reference, so it still holds the values from before the save when compared
    // below.
    const TicketModel before = cubit->state().ticket;
    (void)cubit->saveTicket();
    EXPECT_EQ(cubit->state().status, TicketFormStatus::failure);
    EXPECT_EQ(cubit->state().errorMessage, u"Exception: Errore nella creazione del ticket: rete assente"_s);
    EXPECT_EQ(cubit->state().ticket, before);
}

TEST_F(TicketFormCubitTest, TheDraftGetsAnIdAndKeepsTheNames)
{
    const auto cubit = open();
    (void)cubit->initForm(std::nullopt, std::nullopt);
    cubit->updateCustomer(ticketCustomer(u"c1"_s));
    cubit->updateTargetModel(u"m1"_s, u"Apple iPhone 13"_s);
    cubit->set(&TicketModel::alternativePhoneNumber, u"333 1234567"_s);
    EXPECT_EQ(testing::runTask(cubit->saveTicketDraft()), std::optional<QString>(u"t1"_s));
    // A draft leaves the form ready, not in success as a full save does.
    EXPECT_EQ(cubit->state().status, TicketFormStatus::ready);
    EXPECT_EQ(cubit->state().ticket.referenceId, u"TK-1"_s);
    EXPECT_EQ(cubit->state().ticket.customer->name, u"Mario Rossi"_s);
    EXPECT_EQ(cubit->state().ticket.targetModelName, u"Apple iPhone 13"_s);
    // Unlike a full save, the draft does not send the typed number back to the customer.
    EXPECT_TRUE(customers.empty());
}

// A new ticket is written once, whichever of "Salva ed Esci" and the files' quick save comes while the other is on
// its way.
TEST_F(TicketFormCubitTest, ANewTicketIsWrittenOnceWhenItsSaveAndTheFilesDraftMeet)
{
    for (const bool draftFirst : {true, false}) {
        SCOPED_TRACE(draftFirst ? "draft first" : "save first");
        inserted.clear();
        const auto cubit = open();
        (void)cubit->initForm(std::nullopt, std::nullopt);
        cubit->updateCustomer(ticketCustomer(u"c1"_s));
        testing::PendingAnswers<bool> stores;
        // Points the fixture at answers owned by this round of the loop; it is set back to null at
        // the end, before they go out of scope.
        heldStores = &stores;
        // Optional so that the task can be started in either branch and awaited after both. A
        // QCoro task begins to run when it is called, not when it is awaited.
        std::optional<QCoro::Task<std::optional<QString>>> draft;
        if (draftFirst) {
            draft.emplace(cubit->saveTicketDraft());
            (void)cubit->saveTicket();
        } else {
            (void)cubit->saveTicket();
            draft.emplace(cubit->saveTicketDraft());
        }
        // Both calls are under way, yet the backend has been asked once: the later one must see
        // the first and not send an insert of its own.
        ASSERT_EQ(stores.asked(), 1);
        stores.resolve(0, true);
        const std::optional<QString> draftId = testing::runTask(std::move(*draft));
        EXPECT_TRUE(testing::settle([&cubit] { return cubit->state().status != TicketFormStatus::saving; }));
        EXPECT_EQ(inserted.size(), 1u);
        // A draft that came first returns the new id. One that comes during a save returns none,
        // and the row is still inserted just once.
        EXPECT_EQ(draftId, draftFirst ? std::optional<QString>(u"t1"_s) : std::nullopt);
        heldStores = nullptr;
    }
}

TEST_F(TicketFormCubitTest, StepsOnANewTicketDoNothing)
{
    const auto cubit = open();
    (void)cubit->initForm(std::nullopt, std::nullopt);
    StateRecorder recorder(*cubit);
    (void)cubit->takeInCharge(u"s1"_s, u"Anna"_s);
    (void)cubit->pauseTicket(TicketStatus::waitingForParts, QString());
    (void)cubit->completeTicket(TicketResult::success, 10);
    (void)cubit->deleteTicket();
    // The steps turn back before the first change of state, so a ticket without an id does not
    // even show a moment of loading.
    EXPECT_TRUE(recorder.states().empty());
    EXPECT_TRUE(updated.empty());
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(steps.empty());
}

TEST_F(TicketFormCubitTest, TakingInChargeAssignsAndTellsTheCustomer)
{
    // Opened with a stored ticket and no initForm, so the form starts in the initial status.
    const auto cubit = open(std::nullopt, storedTicket());
    EXPECT_EQ(testing::runTask(cubit->takeInCharge(u"s1"_s, u"Anna"_s)), std::nullopt);
    // Status and assignee travel in one update, so no stored ticket is in progress without the
    // person who took it.
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].ticketStatus, TicketStatus::inProgress);
    EXPECT_EQ(updated[0].assignedToId, u"s1"_s);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].message, u"Ticket preso in carico. Inizio lavorazione."_s);
    EXPECT_EQ(steps[0].companyId, u"co"_s);
    EXPECT_EQ(steps[0].ticketId, u"t9"_s);
    EXPECT_EQ(steps[0].staffId, u"s1"_s);
    EXPECT_EQ(cubit->state().ticket.assignedToName, u"Anna"_s);
    EXPECT_EQ(cubit->state().ticket.ticketStatus, TicketStatus::inProgress);
    // A step that succeeds ends in the status the form opened with, not in success, which is kept
    // for a save.
    EXPECT_EQ(cubit->state().status, TicketFormStatus::initial);
}

// "Prendi in Carico" while "Salva ed Esci" writes the ticket, and "Salva ed Esci" while the take-in-charge is
// written (back from the workbench at once): both write the whole ticket, and each write is answered newest first, as
// the backend may land them. The last ticket written and the form hold the typed note and the take-in-charge, and the
// timeline has its one entry.
TEST_F(TicketFormCubitTest, ASaveAndATakeInChargeOnTheirWayTogetherAreBothStored)
{
    for (const bool saveFirst : {true, false}) {
        SCOPED_TRACE(saveFirst ? "save first" : "take-in-charge first");
        updated.clear();
        steps.clear();
        const auto cubit = open(std::nullopt, storedTicket());
        testing::PendingAnswers<bool> stores;
        heldStores = &stores;
        // Types the note and saves in one go, so the order of the two writes depends only on where
        // this is called.
        const auto save = [&cubit] {
            cubit->set(&TicketModel::internalNotes, u"Vetro da ordinare"_s);
            (void)cubit->saveTicket();
        };
        if (saveFirst)
            save();
        (void)cubit->takeInCharge(u"s1"_s, u"Anna"_s);
        if (!saveFirst)
            save();
        // Remembers which requests have had their answer, as the block below may run many times
        // and must resolve each one once.
        std::vector<bool> answered;
        EXPECT_TRUE(testing::settle([&] {
            answered.resize(std::size_t(stores.asked()));
            // Goes from the newest request to the oldest. If two are waiting, index 1 is answered
            // before 0; if the second is only sent after the first answer, it appears as index 1
            // in a later round.
            for (int index = stores.asked() - 1; index >= 0; --index) {
                if (!answered[std::size_t(index)]) {
                    answered[std::size_t(index)] = true;
                    stores.resolve(index, true);
                }
            }
            // Waits for both writes and the timeline entry as well as the status, since success
            // alone could come while the other action is still running.
            return updated.size() == 2 && !steps.empty() && cubit->state().status == TicketFormStatus::success;
        }));
        ASSERT_EQ(updated.size(), 2u);
        // Each action changes different fields but sends the whole ticket. If the last write
        // carried only what its own action knew, it would wipe out the note or the assignment.
        for (const TicketModel &ticket : {updated.back(), cubit->state().ticket}) {
            EXPECT_EQ(ticket.internalNotes, u"Vetro da ordinare"_s);
            EXPECT_EQ(ticket.ticketStatus, TicketStatus::inProgress);
            EXPECT_EQ(ticket.assignedToId, u"s1"_s);
        }
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].staffId, u"s1"_s);
        heldStores = nullptr;
    }
}

TEST_F(TicketFormCubitTest, PauseAndCompletionNameTheAssigneeOrNobody)
{
    TicketModel assigned = storedTicket(TicketStatus::inProgress);
    assigned.assignedToId = u"s1"_s;
    TicketModel emptyAssignee = storedTicket(TicketStatus::inProgress);
    emptyAssignee.assignedToId = QString();
    // An assignee id that is present but empty counts as nobody, just like an unset one, so the
    // timeline entry carries no staff id.
    const struct
    {
        TicketModel ticket;
        std::optional<QString> staffId;
    } cases[] = {
        {assigned, u"s1"_s}, {storedTicket(TicketStatus::inProgress), std::nullopt}, {emptyAssignee, std::nullopt}};
    for (const auto &c : cases) {
        steps.clear();
        updated.clear();
        // One form goes through both steps, so index 0 below is the pause and index 1 the
        // completion, which here starts from a paused ticket.
        const auto cubit = open(std::nullopt, c.ticket);
        (void)cubit->pauseTicket(TicketStatus::waitingForQuote, u"cliente non risponde"_s);
        (void)cubit->completeTicket(TicketResult::failure, 0);
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps[0].staffId, c.staffId);
        EXPECT_EQ(steps[1].staffId, c.staffId);
        EXPECT_EQ(steps[0].message, u"Lavorazione sospesa (waitingForQuote). Note: cliente non risponde"_s);
        EXPECT_EQ(updated[0].ticketStatus, TicketStatus::waitingForQuote);
        EXPECT_EQ(updated[1].ticketStatus, TicketStatus::ready);
        EXPECT_EQ(updated[1].ticketResult, TicketResult::failure);
        // A price of 0 is a real value and must arrive as such.
        EXPECT_EQ(updated[1].customerPrice, 0);
        EXPECT_EQ(writeRecord(updated[1]).value(u"ticket_result"_s).toString(), u"failure"_s);
        EXPECT_EQ(cubit->state().ticket.ticketStatus, TicketStatus::ready);
    }
}

TEST_F(TicketFormCubitTest, AFailedStepSaysWhichAndTheStateHoldsWhatWasStored)
{
    // First half: the update itself is refused. The ticket stays open and no timeline entry is
    // made, because the entry is only written after the update.
    updateFailure = u"Errore nell'aggiornamento del ticket: offline"_s;
    const auto refused = open(std::nullopt, storedTicket());
    const auto failure = testing::runTask(refused->takeInCharge(u"s1"_s, u"Anna"_s));
    EXPECT_EQ(failure,
              u"Errore durante la presa in carico: Exception: Errore nell'aggiornamento del ticket: offline"_s);
    // The message returned to the caller is the one kept in the state: the step's own words in
    // front of the backend's.
    EXPECT_EQ(refused->state().errorMessage, failure);
    EXPECT_EQ(refused->state().status, TicketFormStatus::failure);
    EXPECT_EQ(refused->state().ticket.ticketStatus, TicketStatus::open);
    EXPECT_TRUE(steps.empty());

    updateFailure.reset();
    // Second half: the update goes through and only the timeline fails. The form reports a
    // failure, yet its ticket shows the new status, because that is what the backend now holds.
    timelineFailure = true;
    const auto unlogged = open(std::nullopt, storedTicket(TicketStatus::inProgress));
    const auto paused = testing::runTask(unlogged->pauseTicket(TicketStatus::waitingForParts, QString()));
    ASSERT_TRUE(paused);
    EXPECT_TRUE(paused->startsWith(u"Errore durante la sospensione: "_s));
    EXPECT_EQ(updated.size(), 1u);
    EXPECT_EQ(unlogged->state().status, TicketFormStatus::failure);
    EXPECT_EQ(unlogged->state().ticket.ticketStatus, TicketStatus::waitingForParts);

    // The failure left by the pause does not block the next step. The timeline still refuses, so
    // completion fails the same way, with its status and price kept.
    const auto completed = testing::runTask(unlogged->completeTicket(TicketResult::success, 80));
    ASSERT_TRUE(completed);
    EXPECT_TRUE(completed->startsWith(u"Errore durante la chiusura: "_s));
    EXPECT_EQ(unlogged->state().ticket.ticketStatus, TicketStatus::ready);
    EXPECT_EQ(unlogged->state().ticket.customerPrice, 80);
}

TEST_F(TicketFormCubitTest, DeletingEndsTheFormOrSaysWhyNot)
{
    removeFailure = u"Errore nell'eliminazione del ticket: vietato"_s;
    const auto cubit = open(std::nullopt, storedTicket());
    (void)cubit->deleteTicket();
    EXPECT_EQ(cubit->state().status, TicketFormStatus::failure);
    EXPECT_EQ(cubit->state().errorMessage,
              u"Errore durante l'eliminazione: Exception: Errore nell'eliminazione del ticket: vietato"_s);
    // The same form tries again after the refusal. The list then holds t9 once, so the refused
    // attempt left nothing in it.
    removeFailure.reset();
    (void)cubit->deleteTicket();
    EXPECT_EQ(removed, std::vector<QString>{u"t9"_s});
    EXPECT_EQ(cubit->state().status, TicketFormStatus::deleted);
}

} // namespace
} // namespace korvan
