#include "features/tickets/blocs/ticket_form_cubit.h"

#include "core/blocs/launch.h"
#include "core/blocs/unit_of_work.h"
#include "core/data/app_exception.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/models/alternative_number.h"
#include "features/tickets/data/ticket_repository.h"
#include "features/tracking/data/tracking_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNoCustomer = u"Seleziona un cliente prima di salvare."_s;
const QString kNoCustomerForQr = u"Seleziona un cliente prima di poter usare il QR."_s;
const QString kNotFound = u"Ticket non trovato"_s;

TicketModel startingTicket(const std::optional<StaffMemberModel> &createdBy, std::optional<TicketModel> ticket)
{
    if (ticket)
        return std::move(*ticket);
    TicketModel fresh = TicketModel::empty;
    if (createdBy) {
        fresh.createdById = createdBy->id;
        fresh.createdByName = createdBy->name;
    }
    return fresh;
}

bool isStored(const TicketModel &ticket)
{
    return ticket.id && !ticket.id->isEmpty();
}

// The step's timeline names the assignee, or nobody (null, never an empty id) when there is none.
std::optional<QString> assignee(const TicketModel &ticket)
{
    return ticket.assignedToId && !ticket.assignedToId->isEmpty() ? ticket.assignedToId : std::nullopt;
}

// The form's ticket as the backend stored it: the form keeps its embedded names, the row gives what only
// the backend knows. A ticket taken in without a warranty chosen is stored out of warranty, as its drop-down
// shows it; holding the stored warranty, the receipt printed next says what was shown and stored.
TicketModel withStoredKeys(TicketModel ticket, const TicketModel &stored)
{
    ticket.id = stored.id;
    ticket.referenceId = stored.referenceId;
    ticket.createdAt = stored.createdAt;
    ticket.warrantyType = stored.warrantyType;
    return ticket;
}

// A save's whole unit, finished also when the form is left meanwhile: the ticket written, then the alternative
// number typed on it written back to its customer as the form held it, then the files picked before the ticket had
// an id uploaded under it. Neither of those fails the save.
QCoro::Task<TicketModel> storeTicket(TicketFormSources sources, TicketModel ticket, TicketFormCubit::FilesUpload files)
{
    TicketModel stored;
    if (isStored(ticket))
        stored = co_await sources.update(ticket);
    else
        stored = co_await sources.insert(ticket);
    if (const std::optional<CustomerModel> customer =
            customerWithAlternativeNumber(ticket.customer, ticket.alternativePhoneNumber)) {
        try {
            co_await sources.updateCustomer(*customer);
        } catch (const std::exception &) {
        }
    }
    if (files && isStored(stored))
        co_await files(*stored.id);
    co_return stored;
}

// Whether a step's ticket is stored and, when a write failed, why.
struct StepOutcome
{
    bool stored = false;
    std::optional<QString> failure;
};

// A step's whole unit, finished also when the workbench is left meanwhile: the ticket stored first, then its
// timeline entry.
QCoro::Task<StepOutcome> storeStep(TicketFormSources sources, TicketModel changed, QString message,
                                   std::optional<QString> staffId)
{
    StepOutcome outcome;
    try {
        (void)co_await sources.update(changed);
        outcome.stored = true;
        co_await sources.logStep(changed.companyId, message, changed.id.value_or(QString()), staffId);
    } catch (const std::exception &error) {
        outcome.failure = errorText(error);
    }
    co_return outcome;
}

} // namespace

TicketFormSources TicketFormSources::of(std::shared_ptr<TicketRepository> tickets,
                                        std::shared_ptr<CustomerRepository> customers,
                                        std::shared_ptr<TrackingRepository> timeline, CompanyIdSource companyId,
                                        std::function<std::optional<QString>()> storeId)
{
    return {
        .fetch = [tickets](QString id) { return tickets->getTicketById(std::move(id)); },
        .insert = [tickets](TicketModel ticket) { return tickets->insertTicket(std::move(ticket)); },
        .update = [tickets](TicketModel ticket) { return tickets->updateTicket(std::move(ticket)); },
        .remove = [tickets](QString id) { return tickets->deleteTicket(std::move(id)); },
        .updateCustomer =
            [customers](CustomerModel customer) { return ended(customers->updateCustomer(std::move(customer))); },
        .logStep =
            [timeline](QString company, QString message, QString ticketId, std::optional<QString> staffId) {
                return timeline->logQuickEvent(std::move(company), std::move(message), std::move(ticketId),
                                               TrackingType::statusChange, false, std::move(staffId));
            },
        .companyId = std::move(companyId),
        .storeId = std::move(storeId),
    };
}

TicketFormCubit::TicketFormCubit(TicketFormSources access, std::optional<StaffMemberModel> createdBy,
                                 std::optional<TicketModel> ticket, QObject *parent)
    : Cubit(TicketFormState{.ticket = startingTicket(createdBy, std::move(ticket))}, parent),
      m_sources(std::move(access)),
      m_form([fetch = m_sources.fetch](QString id) { return fetch(std::move(id)); }, state().ticket, this,
             [this](const TicketModel &typed) { replaceTicket(typed); })
{
}

void TicketFormCubit::start(TicketModel ticket)
{
    m_form.start(ticket);
    show(state().copyWith(std::move(ticket), TicketFormStatus::ready));
}

void TicketFormCubit::show(TicketFormState next)
{
    m_form.follow(next.ticket);
    emitState(std::move(next));
}

QCoro::Task<> TicketFormCubit::initForm(std::optional<TicketModel> ticket, std::optional<QString> ticketId)
{
    if (ticket) {
        start(std::move(*ticket));
        co_return;
    }
    if (!ticketId) {
        TicketModel fresh = state().ticket;
        fresh.companyId = m_sources.companyId ? m_sources.companyId().value_or(QString()) : QString();
        fresh.storeId = m_sources.storeId ? m_sources.storeId() : std::nullopt;
        fresh.ticketStatus = TicketStatus::open;
        fresh.ticketType = TicketType::repair;
        start(std::move(fresh));
        co_return;
    }
    show(state().copyWith(std::nullopt, TicketFormStatus::loading));
    QCoro::Task<bool> opening = form().open(*ticketId);
    const bool found = co_await std::move(opening);
    if (found)
        show(state().copyWith(form().state().value, TicketFormStatus::ready));
    else
        show(state().copyWith(std::nullopt, TicketFormStatus::failure, kNotFound));
}

void TicketFormCubit::replaceTicket(TicketModel ticket)
{
    show(state().copyWith(std::move(ticket), std::nullopt));
}

void TicketFormCubit::edit(const std::function<void(TicketModel &)> &change)
{
    TicketModel ticket = state().ticket;
    change(ticket);
    replaceTicket(std::move(ticket));
}

void TicketFormCubit::updateCustomer(const CustomerModel &customer)
{
    TicketModel ticket = state().ticket;
    const QString own = ticket.alternativePhoneNumber.value_or(QString()).trimmed();
    const QString theirs = customer.alternativePhoneNumber.trimmed();
    if (!own.isEmpty())
        ticket.alternativePhoneNumber = own;
    else if (!theirs.isEmpty())
        ticket.alternativePhoneNumber = theirs;
    ticket.customerId = customer.id;
    ticket.customer = customer;
    replaceTicket(std::move(ticket));
}

void TicketFormCubit::updateTargetModel(const QString &modelId, const QString &modelName)
{
    TicketModel ticket = state().ticket;
    ticket.targetModelId = modelId;
    ticket.targetModelName = modelName;
    replaceTicket(std::move(ticket));
}

void TicketFormCubit::updateSourceModel(const QString &modelId, const QString &modelName)
{
    TicketModel ticket = state().ticket;
    ticket.sourceModelId = modelId;
    ticket.sourceModelName = modelName;
    replaceTicket(std::move(ticket));
}

QCoro::Task<> TicketFormCubit::saveTicket(FilesUpload files)
{
    // One write at a time: a second, begun before the first gave the ticket its id, would store it twice.
    if (state().status == TicketFormStatus::saving)
        co_return;
    show(state().copyWith(std::nullopt, TicketFormStatus::saving));
    // After a step still on its way, and from the ticket it left: written beside it, whichever landed last would put
    // back what the other changed.
    const std::optional<WriteSequence::Turn> turn = co_await m_writes.acquire();
    if (!turn)
        co_return;
    const TicketModel ticket = state().ticket;
    try {
        if (ticket.customerId.value_or(QString()).isEmpty())
            throw AppException(kNoCustomer);
        const TicketModel stored = co_await unitOfWork(storeTicket, m_sources, ticket, std::move(files));
        show(state().copyWith(withStoredKeys(ticket, stored), TicketFormStatus::success));
    } catch (const std::exception &error) {
        show(state().copyWith(std::nullopt, TicketFormStatus::failure, errorText(error)));
    }
}

QCoro::Task<std::optional<QString>> TicketFormCubit::saveTicketDraft()
{
    // Files picked while the ticket is being written wait for its id: a draft written beside it would be a second
    // ticket.
    if (state().status == TicketFormStatus::saving)
        co_return std::nullopt;
    const TicketModel ticket = state().ticket;
    try {
        if (ticket.customerId.value_or(QString()).isEmpty())
            throw AppException(kNoCustomerForQr);
        show(state().copyWith(std::nullopt, TicketFormStatus::saving));
        const TicketModel stored = co_await m_sources.insert(ticket);
        show(state().copyWith(withStoredKeys(ticket, stored), TicketFormStatus::ready));
        co_return std::optional<QString>(stored.id);
    } catch (const std::exception &error) {
        show(state().copyWith(std::nullopt, TicketFormStatus::failure, errorText(error)));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> TicketFormCubit::takeInCharge(QString staffId, QString staffName)
{
    return runStep({.change =
                        [staffId, staffName](TicketModel &ticket) {
                            ticket.ticketStatus = TicketStatus::inProgress;
                            ticket.assignedToId = staffId;
                            ticket.assignedToName = staffName;
                        },
                    .message = kTakeInChargeMessage,
                    .staffId = [staffId](const TicketModel &) { return std::optional(staffId); },
                    .failurePrefix = u"Errore durante la presa in carico: "_s});
}

QCoro::Task<std::optional<QString>> TicketFormCubit::pauseTicket(TicketStatus status, QString notes)
{
    return runStep({.change = [status](TicketModel &ticket) { ticket.ticketStatus = status; },
                    .message = pauseTimelineMessage(status, notes),
                    .staffId = assignee,
                    .failurePrefix = u"Errore durante la sospensione: "_s});
}

QCoro::Task<std::optional<QString>> TicketFormCubit::completeTicket(TicketResult result, double customerPrice)
{
    return runStep({.change =
                        [result, customerPrice](TicketModel &ticket) {
                            ticket.ticketStatus = TicketStatus::ready;
                            ticket.ticketResult = result;
                            ticket.customerPrice = customerPrice;
                        },
                    .message = completionTimelineMessage(result),
                    .staffId = assignee,
                    .failurePrefix = u"Errore durante la chiusura: "_s});
}

// A ticket not stored yet has no steps. A step waits for the save or step on its way and changes the ticket that one
// left; the form then shows the change on the ticket as it holds it by then, so that edits made meanwhile stay. When
// only the timeline entry fails the ticket is stored all the same, so the state holds it with its change beside the
// failure.
QCoro::Task<std::optional<QString>> TicketFormCubit::runStep(Step step)
{
    if (!isStored(state().ticket))
        co_return std::nullopt;
    const std::optional<WriteSequence::Turn> turn = co_await m_writes.acquire();
    if (!turn)
        co_return std::nullopt;
    TicketModel changed = state().ticket;
    step.change(changed);
    std::optional<QString> staffId = step.staffId(changed);
    const StepOutcome outcome =
        co_await unitOfWork(storeStep, m_sources, std::move(changed), std::move(step.message), std::move(staffId));
    TicketModel shown = state().ticket;
    step.change(shown);
    if (outcome.failure) {
        QString failure = step.failurePrefix + *outcome.failure;
        show(state().copyWith(outcome.stored ? std::optional(std::move(shown)) : std::nullopt,
                              TicketFormStatus::failure, failure));
        co_return std::optional(std::move(failure));
    }
    show(state().copyWith(std::move(shown), std::nullopt));
    co_return std::nullopt;
}

QCoro::Task<> TicketFormCubit::deleteTicket()
{
    if (!isStored(state().ticket))
        co_return;
    try {
        co_await m_sources.remove(*state().ticket.id);
        show(state().copyWith(std::nullopt, TicketFormStatus::deleted));
    } catch (const std::exception &error) {
        show(state().copyWith(std::nullopt, TicketFormStatus::failure,
                              u"Errore durante l'eliminazione: "_s + errorText(error)));
    }
}

} // namespace korvan
