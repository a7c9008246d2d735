/*
 * Supplies the ticket form with fake sources that keep tickets, customers and timeline steps in
 * lists. Inserts and updates share one coroutine, which can be held, then fails or records the
 * ticket, and finally returns a row shaped like a stored one. Tests set the failure fields first,
 * run the form and compare the lists afterwards. The sources read the fixture on each call, so it
 * must outlive the form.
 */
#pragma once

#include "core/data/app_exception.h"
#include "features/tickets/blocs/ticket_form_cubit.h"

#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvan::testing {

using namespace Qt::Literals::StringLiterals;

// The arguments of one timeline entry, in the order the log source receives them.
struct TimelineStep
{
    QString companyId;
    QString message;
    QString ticketId;
    std::optional<QString> staffId;
};

// Name and main number are fixed, so only the id and the alternative number vary between
// customers.
inline CustomerModel ticketCustomer(const QString &id, const QString &alternative = {})
{
    CustomerModel customer;
    customer.id = id;
    customer.name = u"Mario Rossi"_s;
    customer.phoneNumber = u"333 0000000"_s;
    customer.alternativePhoneNumber = alternative;
    return customer;
}

// A session of company "co" in store "here", with repositories answering at once. Each failure, when set,
// makes that call raise the program's own error with the text given.
class TicketFormFixture : public ::testing::Test
{
protected:
    // The row a store answers, once the test let it through when it holds stores.
    QCoro::Task<TicketModel> stored(bool update, TicketModel ticket)
    {
        // Waits before the failure is read, so a test can still choose the outcome while the store
        // is held. The value of the answer is ignored: true and false both let it go on. The queue
        // is not owned here and must outlive the wait.
        if (heldStores)
            (void)co_await heldStores->next();
        const std::optional<QString> failure = update ? updateFailure : insertFailure;
        if (failure)
            throw AppException(*failure);
        (update ? updated : inserted).push_back(ticket);
        // The list keeps the ticket as the form sent it; the changes below touch only the returned
        // row.
        TicketModel row = ticket;
        if (!update) {
            // The ticket is already in the list, so the count includes it: the first insert
            // returns "t1" and "TK-1", the second "t2" and "TK-2". An update keeps the ids it came
            // with.
            row.id = u"t%1"_s.arg(inserted.size());
            row.referenceId = u"TK-%1"_s.arg(inserted.size());
        }
        // Stamped on updates as well, replacing the date the form sent.
        row.createdAt = storedAt;
        // Read back as the backend keeps it: a ticket written without a warranty reads out of warranty.
        row.warrantyType = row.warrantyType.value_or(WarrantyType::noWarranty);
        // The returned row has no embedded customer and no model name, so a form that shows them
        // after a save has to keep its own copies.
        row.customer.reset();
        row.targetModelName.reset();
        co_return row;
    }

    TicketFormSources access()
    {
        const auto store = [this](bool update) {
            return [this, update](TicketModel ticket) { return stored(update, std::move(ticket)); };
        };
        return {
            .fetch =
                [this](QString id) {
                    return testing::atOnce([&]() -> TicketModel {
                        // A ticket with another id fails just like no ticket at all, which checks
                        // that the form asked for the right one.
                        if (!fetched || fetched->id != id)
                            throw AppException(u"Errore nel recupero del dettaglio ticket: nessuna riga"_s);
                        return TicketModel(*fetched);
                    });
                },
            .insert = store(false),
            .update = store(true),
            .remove =
                [this](QString id) {
                    return testing::atOnce([&] {
                        // Thrown before the id is recorded, so the removed list holds only
                        // removals that succeeded.
                        if (removeFailure)
                            throw AppException(*removeFailure);
                        removed.push_back(id);
                    });
                },
            .updateCustomer =
                [this](CustomerModel customer) {
                    return testing::atOnce([&] {
                        if (customerFailure)
                            throw AppException(u"rifiutato"_s);
                        customers.push_back(customer);
                    });
                },
            .logStep =
                [this](QString company, QString message, QString ticketId, std::optional<QString> staffId) {
                    return testing::atOnce([&] {
                        if (timelineFailure)
                            throw std::runtime_error("timeline offline");
                        steps.push_back({company, message, ticketId, staffId});
                    });
                },
            .companyId = [this] { return companyId; },
            .storeId = [this] { return storeId; },
        };
    }

    // Does not turn the event loop, so a test that needs pending work done must let answers arrive
    // itself.
    std::shared_ptr<TicketFormCubit> open(std::optional<StaffMemberModel> createdBy = std::nullopt,
                                          std::optional<TicketModel> ticket = std::nullopt)
    {
        return std::make_shared<TicketFormCubit>(access(), std::move(createdBy), std::move(ticket));
    }

    // A stored ticket of the company, with its customer embedded.
    static TicketModel storedTicket(TicketStatus status = TicketStatus::open)
    {
        // The customer id is set on the ticket and on the embedded customer; the two must stay
        // equal for the ticket to be consistent.
        TicketModel ticket;
        ticket.id = u"t9"_s;
        ticket.referenceId = u"TK-9"_s;
        ticket.companyId = u"co"_s;
        ticket.customerId = u"c1"_s;
        ticket.customer = ticketCustomer(u"c1"_s);
        ticket.ticketStatus = status;
        return ticket;
    }

    // Clearing this or the store below makes the form see a session without one, even after it has
    // been opened.
    std::optional<QString> companyId = u"co"_s;
    std::optional<QString> storeId = u"here"_s;
    QDateTime storedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 7));
    std::optional<TicketModel> fetched;
    std::optional<QString> insertFailure;
    std::optional<QString> updateFailure;
    // When set, every store waits for an answer given by hand before it goes on.
    testing::PendingAnswers<bool> *heldStores = nullptr;
    std::optional<QString> removeFailure;
    // A switch and not a text: the customer update then fails with a fixed message.
    bool customerFailure = false;
    // Raises a plain runtime error and not the program's own exception, so the form meets an error
    // of another type.
    bool timelineFailure = false;
    std::vector<TicketModel> inserted;
    std::vector<TicketModel> updated;
    std::vector<QString> removed;
    std::vector<CustomerModel> customers;
    std::vector<TimelineStep> steps;
};

} // namespace korvan::testing
