/*
 * Runs one operation editor: it obtains the row, takes in edits, and writes or removes the row.
 * User changes go through `edited`, which marks them pending and starts the short timer;
 * `autoSave` and `saveOperation` then take a turn from `m_writes`, snapshot the operation, send it
 * and merge the answer with what was typed meanwhile. Because edits can arrive during any wait,
 * the state is read again after it instead of reusing a copy made before. `initForm` has to
 * succeed before the periodic timer runs, and `close` stops both timers.
 */
#include "features/operations/blocs/operation_form_cubit.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/blocs/unit_of_work.h"
#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "features/operations/data/operations_repository.h"

#include <vector>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kInitFailure = u"Errore inizializzazione form: "_s;
const QString kDeleteFailure = u"Errore durante l'eliminazione dell'operazione: "_s;

bool hasId(const OperationModel &operation)
{
    return operation.id && !operation.id->isEmpty();
}

// The reference an operation without one is written with: its customer's phone, marked as made by the editor.
std::optional<QString> automaticReference(const OperationModel &operation)
{
    // Trimming serves only this test: a phone of blanks counts as none, while the reference takes
    // the phone as it stands, so `0551234` gives `0551234 - auto`.
    if (!operation.customer || operation.customer->phoneNumber.trimmed().isEmpty())
        return std::nullopt;
    return operation.customer->phoneNumber + OperationFormCubit::kAutoReferenceSuffix;
}

// Every write of the operation is a unit of work of its own: it reaches the backend also when the editor is closed
// meanwhile, and the program waits for it before it closes.
QCoro::Task<OperationModel> writeOperation(std::function<QCoro::Task<OperationModel>(OperationModel)> update,
                                           OperationModel operation)
{
    // Function and record are parameters by value, so this coroutine's frame holds its own copies
    // until the write ends.
    co_return co_await update(std::move(operation));
}

QCoro::Task<> removeOperation(std::function<QCoro::Task<>(QString)> remove, QString id)
{
    co_await remove(std::move(id));
}

// An operation passed in wins over `createdBy`. Without one, the staff member's id is set here
// because `createDraft` refuses to create a row for an operation that has none.
OperationFormState initialState(const std::optional<StaffMemberModel> &createdBy,
                                std::optional<OperationModel> operation)
{
    OperationFormState initial;
    if (operation) {
        initial.operation = std::move(*operation);
    } else if (createdBy) {
        initial.operation.staffId = createdBy->id;
        initial.operation.staffDisplayName = createdBy->name;
    }
    return initial;
}

// The row as the backend answered it, with every field the user edits taken from `edited` where it differs
// from `base`, the state the answer was asked from.
OperationModel withEditsSince(OperationModel row, const OperationModel &base, const OperationModel &edited)
{
    // A three-way merge, field by field: with a base note `a`, an edited note `b` and a row note
    // `a`, the result is `b`; if the user typed nothing, the row's note stands. A field not
    // compared here keeps the row's value.
    if (edited.note != base.note)
        row.note = edited.note;
    if (edited.reference != base.reference)
        row.reference = edited.reference;
    if (edited.status != base.status)
        row.status = edited.status;
    // Customer, id and business flag move together, since `updateCustomer` sets all three from one
    // customer.
    if (edited.customer != base.customer || edited.customerId != base.customerId) {
        row.customer = edited.customer;
        row.customerId = edited.customerId;
        row.isBusiness = edited.isBusiness;
    }
    if (edited.details != base.details)
        row.details = edited.details;
    return row;
}

// A stored operation that cannot be found opens as the editor already has it.
QCoro::Task<OperationModel> storedOr(std::function<QCoro::Task<std::optional<OperationModel>>(QString)> read,
                                     QString id, OperationModel fallback)
{
    // Only an empty answer leads to the fallback; an exception from the read passes on to whoever
    // awaits.
    QCoro::Task<std::optional<OperationModel>> reading = read(std::move(id));
    std::optional<OperationModel> stored = co_await std::move(reading);
    co_return stored ? std::move(*stored) : std::move(fallback);
}

} // namespace

// Matches lines by full equality and takes `written[i]` as the stored form of `sent[i]`, so it
// relies on the answer keeping the order sent. With sent [A, B, C], written [a, b, c] and current
// [B, C2], the result is [b, C2]: B is found at its old position although A was removed, and the
// changed C2 stays as typed.
QList<OperationDetailModel> adoptWrittenLines(const QList<OperationDetailModel> &current,
                                              const QList<OperationDetailModel> &sent,
                                              const QList<OperationDetailModel> &written)
{
    // Each sent line can be claimed once, so two equal lines sent as [A, A] and written as [a1,
    // a2] get one stored row each instead of both becoming a1.
    std::vector<bool> taken(size_t(sent.size()), false);
    QList<OperationDetailModel> adopted;
    adopted.reserve(current.size());
    for (const OperationDetailModel &line : current) {
        qsizetype match = -1;
        // Bounded by both lists: when the answer has fewer lines than were sent, the ones beyond
        // it stay as the editor has them.
        for (qsizetype i = 0; i < sent.size() && i < written.size(); ++i) {
            if (!taken[size_t(i)] && sent[i] == line) {
                match = i;
                break;
            }
        }
        if (match < 0) {
            adopted.append(line);
            continue;
        }
        taken[size_t(match)] = true;
        adopted.append(written[match]);
    }
    return adopted;
}

// The lambdas hold the shared pointers by value, so these sources keep repository and session
// alive. A null session reads as no store chosen, which makes `createDraft` throw.
OperationFormSources OperationFormSources::over(std::shared_ptr<OperationsRepository> repository,
                                                std::shared_ptr<SessionCubit> session, std::shared_ptr<Clock> clock)
{
    return OperationFormSources{
        .createNewOperation =
            [repository](QString staffId, StoreModel store) {
                return repository->createNewOperation(std::move(staffId), std::move(store));
            },
        .getOperationById = [repository](QString id) { return repository->getOperationById(std::move(id)); },
        .updateOperation =
            [repository](OperationModel operation) { return repository->updateOperation(std::move(operation)); },
        .deleteOperation = [repository](QString id) { return repository->deleteOperation(std::move(id)); },
        .currentStore = [session]() -> std::optional<StoreModel> {
            return session ? session->state().currentStore : std::nullopt;
        },
        .clock = std::move(clock),
    };
}

// The base is built first, so `initialState` reads `createdBy` before the member initializer moves
// it away, and `state()` is usable by the time `m_form` is made.
OperationFormCubit::OperationFormCubit(OperationFormSources services, std::optional<StaffMemberModel> createdBy,
                                       std::optional<OperationModel> operation, QObject *parent)
    : Cubit<OperationFormState>(initialState(createdBy, std::move(operation)), parent),
      m_sources(std::move(services)),
      m_createdBy(std::move(createdBy)),
      m_form([this](QString id) { return storedOr(m_sources.getOperationById, std::move(id), state().operation); },
             state().operation, this, [this](const OperationModel &typed) { edited(typed); })
{
    // Must come before the timers, which are made from this clock.
    if (!m_sources.clock)
        m_sources.clock = Clock::system();
    m_oneShot = m_sources.clock->createTimer([this] { launch(autoSave()); });
    // The tick starts the timer again before anything else, so the rhythm goes on whether or not
    // there is something to write.
    m_periodic = m_sources.clock->createTimer([this] {
        m_periodic->start(kAutoSavePeriod);
        if (state().hasUnsavedChanges && !state().isAutoSaving)
            launch(autoSave());
    });
}

OperationFormCubit::~OperationFormCubit() = default;

// Three ways in: an operation passed in is taken as it is and wins over an id, a missing or empty
// id creates a new row, and any other id is read through the form.
QCoro::Task<> OperationFormCubit::initForm(std::optional<OperationModel> operation, std::optional<QString> id)
{
    // While the status is `loading`, `mayAutoSave` refuses, so no automatic save starts before the
    // operation is there.
    OperationFormState loading = state();
    loading.status = OperationFormStatus::loading;
    show(loading);
    try {
        OperationFormState ready = state();
        ready.status = OperationFormStatus::ready;
        ready.hasUnsavedChanges = false;
        // Creating the row is the operation's first write: a save asked meanwhile waits for it, so that it
        // writes what was typed into the row that arrives instead of failing for want of an id.
        std::optional<WriteSequence::Turn> creating;
        if (operation) {
            ready.operation = std::move(*operation);
            ready.isNew = false;
        } else if (!id || id->isEmpty()) {
            // Kept to tell what the user changes while the row is being created from what was
            // there at the start.
            const OperationModel before = state().operation;
            // Set before waiting for the turn, so that `discardAndExit` notices the creation from
            // its first moment.
            m_creatingDraft = true;
            creating = co_await m_writes.acquire();
            if (!creating)
                co_return;
            OperationModel created = co_await createDraft();
            m_creatingDraft = false;
            if (m_discardOnceCreated) {
                // The turn is given back first, because `removeAndLeave` acquires one itself and
                // would otherwise wait for this one.
                creating.reset();
                co_await removeCreatedAndLeave(std::move(created));
                co_return;
            }
            // Read again after the wait: the copy made above lacks whatever was typed since.
            ready = state();
            // A save waiting for the row keeps showing that it runs.
            if (ready.status != OperationFormStatus::saving)
                ready.status = OperationFormStatus::ready;
            // The editor shows at once: a line, a customer or a status chosen while the row was on its way
            // are the user's and stay; the row brings only what the backend made.
            ready.hasUnsavedChanges = !(ready.operation == before);
            ready.operation = withEditsSince(std::move(created), before, ready.operation);
            ready.isNew = true;
        } else {
            // The form reads by way of `storedOr`, so a row that is not found still opens; false
            // takes the failure path with the form's error.
            QCoro::Task<bool> opening = form().open(*id);
            const bool read = co_await std::move(opening);
            if (!read) {
                failedToStart(form().state().error);
                co_return;
            }
            ready = state();
            ready.status = OperationFormStatus::ready;
            ready.hasUnsavedChanges = false;
            ready.isNew = false;
            ready.operation = form().state().value;
        }
        // Read here because `ready` is moved from on the next line.
        const bool pending = ready.hasUnsavedChanges;
        start(std::move(ready));
        // Released only after `start` has put the row's id into the state, since a waiting save
        // takes its snapshot as soon as its turn comes.
        creating.reset();
        startPeriodic();
        // The timer started by an edit during creation may already have fired, and `autoSave` then
        // returned without writing because the status was not settled. Starting it again gets
        // those edits written after the usual delay.
        if (pending)
            m_oneShot->start(kAutoSaveDelay);
    } catch (const std::exception &error) {
        failedToStart(errorText(error));
    }
}

// Ends a start that brought no operation. If a discard was asked meanwhile there is no row to
// remove, so the editor leaves as `discarded` with an empty message instead of reporting the
// failure.
void OperationFormCubit::failedToStart(const QString &cause)
{
    m_creatingDraft = false;
    OperationFormState failed = state();
    failed.status = m_discardOnceCreated ? OperationFormStatus::discarded : OperationFormStatus::failure;
    failed.errorMessage = m_discardOnceCreated ? QString() : kInitFailure + cause;
    show(std::move(failed));
}

void OperationFormCubit::show(OperationFormState next)
{
    m_form.follow(next.operation);
    emitState(std::move(next));
}

void OperationFormCubit::start(OperationFormState ready)
{
    m_form.start(ready.operation);
    emitState(std::move(ready));
}

QCoro::Task<> OperationFormCubit::removeCreatedAndLeave(OperationModel created)
{
    OperationFormState left = state();
    // `removeAndLeave` takes the id to delete from the state, so it has to be there before the
    // call.
    left.operation.id = created.id;
    left.isNew = true;
    show(std::move(left));
    co_await removeAndLeave(true);
}

// Needs a current store and a staff id; without either it throws, and `initForm` turns that into a
// failure state with the message.
QCoro::Task<OperationModel> OperationFormCubit::createDraft()
{
    const std::optional<StoreModel> store = m_sources.currentStore();
    if (!store)
        throw AppException(u"Nessun negozio selezionato"_s);
    const std::optional<QString> staffId = state().operation.staffId;
    if (!staffId || staffId->isEmpty())
        throw AppException(u"Nessun addetto selezionato"_s);
    const QString fallbackName = m_createdBy ? m_createdBy->name : QString();
    QString creator = *staffId;
    StoreModel at = *store;
    OperationModel created = co_await m_sources.createNewOperation(std::move(creator), std::move(at));
    // The creator's name fills in only where the answer has none.
    if (!created.staffDisplayName || created.staffDisplayName->isEmpty())
        created.staffDisplayName = fallbackName;
    co_return created;
}

void OperationFormCubit::edited(OperationModel next)
{
    // An unchanged operation, such as a field set to the value it already has, neither counts as
    // pending nor starts the timer.
    if (next == state().operation)
        return;
    OperationFormState changed = state();
    changed.operation = std::move(next);
    changed.hasUnsavedChanges = true;
    show(std::move(changed));
    m_oneShot->start(kAutoSaveDelay);
}

void OperationFormCubit::updateCustomer(const CustomerModel &customer)
{
    OperationModel next = state().operation;
    // A reference the editor made names the customer it was made from: it is made again from the one chosen,
    // so that the operation never carries the phone of a customer it no longer has.
    const bool made = next.reference == kNoReference || next.reference == automaticReference(next);
    // From here on the old customer is gone, which is why `made` had to be worked out above.
    next.customer = customer;
    next.customerId = customer.id;
    next.isBusiness = customer.isBusiness;
    // With phones 111 and then 222, `111 - auto` becomes `222 - auto`, while a typed reference
    // stays. A new customer without a phone leaves the field empty, to be filled by
    // `withReference` when the operation is written.
    if (made)
        next.reference = automaticReference(next).value_or(QString());
    edited(std::move(next));
}

void OperationFormCubit::updateOperationDetailsList(QList<OperationDetailModel> lines)
{
    OperationModel next = state().operation;
    next.details = std::move(lines);
    edited(std::move(next));
}

// A failed action counts as settled, so pending edits are still written after it. While loading,
// saving or discarded nothing is started, and without an id there is no row to write to.
bool OperationFormCubit::mayAutoSave() const
{
    const OperationFormState &now = state();
    const bool settled = now.status == OperationFormStatus::ready || now.status == OperationFormStatus::success ||
                         now.status == OperationFormStatus::failure;
    return hasId(now.operation) && settled && now.hasUnsavedChanges && !now.isAutoSaving;
}

// A reference that is already there is kept. Without a customer phone an automatic save leaves it
// empty, so the editor can still make one later; an explicit save writes `kNoReference`.
OperationModel OperationFormCubit::withReference(OperationModel operation, bool explicitSave) const
{
    if (!operation.reference.isEmpty())
        return operation;
    if (const std::optional<QString> made = automaticReference(operation))
        operation.reference = *made;
    else if (explicitSave)
        operation.reference = kNoReference;
    return operation;
}

QCoro::Task<> OperationFormCubit::autoSave()
{
    // This run covers whatever the short timer was waiting for.
    m_oneShot->stop();
    if (!mayAutoSave())
        co_return;
    // Marked as running before the wait for the turn, so a periodic tick in between does not queue
    // a second save.
    OperationFormState saving = state();
    saving.isAutoSaving = true;
    saving.autoSaveError.reset();
    show(saving);
    std::optional<WriteSequence::Turn> turn = co_await m_writes.acquire();
    if (!turn)
        co_return;
    // Taken once it is this save's turn, so that it carries what the write before it stored.
    const OperationModel snapshot = state().operation;
    try {
        // The made reference goes into the written copy alone; the editor's own field stays as the
        // user left it.
        OperationModel toWrite = withReference(snapshot, false);
        const OperationModel stored =
            co_await unitOfWork(writeOperation, m_sources.updateOperation, std::move(toWrite));
        OperationFormState done = state();
        // Compared before the stamps and lines of the answer are merged in below, since those
        // would make every operation look edited. `isNew` is left as it is: an automatic save does
        // not make the row one to keep, so a discard still removes it.
        done.hasUnsavedChanges = !(done.operation == snapshot);
        done.isAutoSaving = false;
        // An answer without a stamp counts as saved now.
        done.lastSavedAt = stored.updatedAt.value_or(m_sources.clock->now());
        done.autoSaveError.reset();
        done.operation.createdAt = stored.createdAt;
        done.operation.updatedAt = stored.updatedAt;
        done.operation.details = adoptWrittenLines(done.operation.details, snapshot.details, stored.details);
        show(std::move(done));
    } catch (const std::exception &error) {
        logLine(u"Errore durante autosave operazione: "_s + errorText(error));
        // `hasUnsavedChanges` stays set, so the periodic timer tries again.
        OperationFormState failed = state();
        failed.isAutoSaving = false;
        failed.autoSaveError = errorText(error);
        show(std::move(failed));
    }
}

QCoro::Task<> OperationFormCubit::flushAutoSave()
{
    m_oneShot->stop();
    if (state().hasUnsavedChanges && !state().isAutoSaving)
        co_await autoSave();
}

QCoro::Task<> OperationFormCubit::saveOperation(std::optional<OperationStatus> status)
{
    m_oneShot->stop();
    OperationFormState saving = state();
    saving.status = OperationFormStatus::saving;
    saving.isAutoSaving = false;
    saving.errorMessage.reset();
    show(saving);
    std::optional<WriteSequence::Turn> turn = co_await m_writes.acquire();
    if (!turn)
        co_return;
    const OperationModel snapshot = state().operation;
    // The status, dashboard flag and reference are changed on a copy, so that comparing the state
    // with `snapshot` afterwards finds only what the user typed during the save.
    OperationModel sent = snapshot;
    if (status)
        sent.status = *status;
    sent.showInDashboard = true;
    sent = withReference(std::move(sent), true);
    try {
        const OperationModel stored = co_await unitOfWork(writeOperation, m_sources.updateOperation, std::move(sent));
        OperationFormState done = state();
        done.status = OperationFormStatus::success;
        done.isNew = false;
        done.lastSavedAt = stored.updatedAt.value_or(m_sources.clock->now());
        done.isAutoSaving = false;
        done.autoSaveError.reset();
        // Nothing was typed meanwhile, so the stored row replaces the operation whole, including
        // the status and reference that were set on the sent copy.
        if (done.operation == snapshot) {
            done.operation = stored;
            done.hasUnsavedChanges = false;
        } else {
            // Edited while the save ran: the edits stay pending and the next automatic save writes them.
            done.operation.createdAt = stored.createdAt;
            done.operation.updatedAt = stored.updatedAt;
            done.operation.showInDashboard = true;
            done.operation.details = adoptWrittenLines(done.operation.details, snapshot.details, stored.details);
            // An edit's short timer that fired during the save wrote nothing, as `saving` is not a
            // settled status. With this flag and the status now `success`, the periodic timer
            // picks the edits up.
            done.hasUnsavedChanges = true;
        }
        show(std::move(done));
    } catch (const std::exception &error) {
        // The pending flag is left alone, so edits not yet written can still be saved
        // automatically.
        OperationFormState failed = state();
        failed.status = OperationFormStatus::failure;
        failed.errorMessage = errorText(error);
        show(std::move(failed));
    }
}

// Stops the timers first, so that no tick starts another save of an operation about to go. Without
// `removeRow` it makes no backend call and only moves the state to `discarded`.
QCoro::Task<> OperationFormCubit::removeAndLeave(bool removeRow)
{
    stopTimers();
    OperationFormState saving = state();
    saving.status = OperationFormStatus::saving;
    saving.isAutoSaving = false;
    show(saving);
    try {
        if (removeRow) {
            std::optional<WriteSequence::Turn> turn = co_await m_writes.acquire();
            if (!turn)
                co_return;
            // Needs an id in the state: `discardAndExit` and `deleteCurrentOperation` check for
            // one, and `removeCreatedAndLeave` copies it in.
            QString doomed = *state().operation.id;
            co_await unitOfWork(removeOperation, m_sources.deleteOperation, std::move(doomed));
        }
        OperationFormState left = state();
        left.status = OperationFormStatus::discarded;
        left.hasUnsavedChanges = false;
        show(std::move(left));
    } catch (const std::exception &error) {
        OperationFormState failed = state();
        failed.status = OperationFormStatus::failure;
        failed.errorMessage = kDeleteFailure + errorText(error);
        show(std::move(failed));
    }
}

QCoro::Task<> OperationFormCubit::discardAndExit()
{
    // Leaving before the new row has arrived must not leave it behind once it does.
    if (m_creatingDraft) {
        // Only leaves a note and returns at once: `initForm` finds it when the row arrives and
        // removes that row, or `failedToStart` leaves without one.
        m_discardOnceCreated = true;
        stopTimers();
        OperationFormState leaving = state();
        leaving.status = OperationFormStatus::saving;
        show(std::move(leaving));
        co_return;
    }
    // Arguments of awaited calls are plain values: the compiler destroys an awaited temporary twice.
    const bool removesRow = state().isNew && hasId(state().operation);
    // A new row that has its id is deleted; an operation that was opened or explicitly saved keeps
    // its row and loses just the unwritten edits.
    co_await removeAndLeave(removesRow);
}

QCoro::Task<> OperationFormCubit::deleteCurrentOperation()
{
    if (!hasId(state().operation))
        co_return;
    co_await removeAndLeave(true);
}

// A row still being created counts too, although it has no id yet. Blanks in note or reference
// count as nothing entered.
bool OperationFormCubit::isUntouchedDraft() const
{
    const OperationModel &operation = state().operation;
    return ((state().isNew && hasId(operation)) || m_creatingDraft) && operation.note.trimmed().isEmpty() &&
           operation.reference.trimmed().isEmpty() && !operation.customerId && operation.details.isEmpty();
}

void OperationFormCubit::startPeriodic()
{
    m_periodic->stop();
    m_periodic->start(kAutoSavePeriod);
}

void OperationFormCubit::stopTimers()
{
    m_oneShot->stop();
    m_periodic->stop();
}

// Stops the timers before the base closes, so neither starts a save afterwards. Pending edits are
// not written here; `flushAutoSave` does that.
void OperationFormCubit::close()
{
    stopTimers();
    Cubit<OperationFormState>::close();
}

} // namespace korvan
