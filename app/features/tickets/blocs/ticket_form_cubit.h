#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/held_form.h"
#include "core/blocs/unit_value.h"
#include "core/blocs/write_sequence.h"
#include "core/data/table_repository.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/tickets/blocs/ticket_form_state.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace korvan {

class CustomerRepository;
class TicketRepository;
class TrackingRepository;

// What the ticket holder reads and writes through, and the session it works in (asked at every use): the
// repositories in the program, fakes in tests.
struct TicketFormSources
{
    std::function<QCoro::Task<TicketModel>(QString id)> fetch;
    std::function<QCoro::Task<TicketModel>(TicketModel ticket)> insert;
    std::function<QCoro::Task<TicketModel>(TicketModel ticket)> update;
    std::function<QCoro::Task<>(QString id)> remove;
    std::function<QCoro::Task<>(CustomerModel customer)> updateCustomer;
    // A step of the repair on the ticket's timeline, visible to the customer.
    std::function<QCoro::Task<>(QString companyId, QString message, QString ticketId, std::optional<QString> staffId)>
        logStep;
    CompanyIdSource companyId;
    std::function<std::optional<QString>()> storeId;

    [[nodiscard]] static TicketFormSources of(std::shared_ptr<TicketRepository> tickets,
                                              std::shared_ptr<CustomerRepository> customers,
                                              std::shared_ptr<TrackingRepository> timeline, CompanyIdSource companyId,
                                              std::function<std::optional<QString>()> storeId);
};

template<>
inline constexpr bool kUnitValue<TicketFormSources> = true;

// One open ticket: the form edits it and the workbench works on the same holder. It prepares or loads the
// ticket, takes the edits, stores it (a new one under the backend's next reference number), writes the
// customer's alternative number back, and carries out the repair's steps, each with its timeline entry.
// Failures become the failure state with the error's text ("Exception: " before the program's own).
class TicketFormCubit final : public Cubit<TicketFormState>
{
    Q_OBJECT
public:
    TicketFormCubit(TicketFormSources access, std::optional<StaffMemberModel> createdBy = std::nullopt,
                    std::optional<TicketModel> ticket = std::nullopt, QObject *parent = nullptr);

    QCoro::Task<> initForm(std::optional<TicketModel> ticket, std::optional<QString> ticketId);
    // Changes the ticket as edited, keeping the status.
    void edit(const std::function<void(TicketModel &)> &change);
    template<typename Field>
    void set(Field TicketModel::*member, std::type_identity_t<Field> value)
    {
        edit([&](TicketModel &ticket) { ticket.*member = std::move(value); });
    }
    void updateCustomer(const CustomerModel &customer);
    void updateTargetModel(const QString &modelId, const QString &modelName);
    void updateSourceModel(const QString &modelId, const QString &modelName);
    // The upload of files picked before the ticket had an id, given that id.
    using FilesUpload = std::function<QCoro::Task<>(QString ticketId)>;
    // Stores the ticket; a new one's files picked meanwhile go up under its id as part of the save, also when the
    // form is left while it runs.
    QCoro::Task<> saveTicket(FilesUpload files = {});
    // Stores a new ticket so that its files have an id to go under; the id, or none when it could not.
    QCoro::Task<std::optional<QString>> saveTicketDraft();

    // The repair's steps, for a stored ticket only (otherwise nothing happens). Each answers the failure's
    // message, none when the step went through or had nothing to do. A step asked while a save or another step is
    // on its way waits for it and changes the ticket that one stored.
    QCoro::Task<std::optional<QString>> takeInCharge(QString staffId, QString staffName);
    QCoro::Task<std::optional<QString>> pauseTicket(TicketStatus status, QString notes);
    QCoro::Task<std::optional<QString>> completeTicket(TicketResult result, double customerPrice);
    QCoro::Task<> deleteTicket();

    // The ticket the text fields are bound to: it starts from the ticket the form opens on (read by its id
    // when only that is given) and takes what is typed when the screen hands it over; the state shows it.
    [[nodiscard]] FormCubit<TicketModel> &form() { return m_form.form(); }

private:
    void start(TicketModel ticket);
    // Emits the state with the form holder holding the same ticket.
    void show(TicketFormState next);
    void replaceTicket(TicketModel ticket);
    // What a step changes in the ticket, and the timeline entry it writes for the ticket so changed.
    struct Step
    {
        std::function<void(TicketModel &)> change;
        QString message;
        std::function<std::optional<QString>(const TicketModel &)> staffId;
        QString failurePrefix;
    };
    QCoro::Task<std::optional<QString>> runStep(Step step);

    TicketFormSources m_sources;
    HeldForm<TicketModel> m_form;
    // The saves and the steps write the whole ticket: one at a time, each from the ticket the one before it left,
    // so that the last to land never puts back what another changed.
    WriteSequence m_writes;
};

} // namespace korvan
