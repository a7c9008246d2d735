#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/held_form.h"
#include "core/blocs/write_sequence.h"
#include "core/time/clock.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/master_data/store/models/store_model.h"
#include "features/operations/blocs/operation_form_state.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace korvan {

class OperationsRepository;
class SessionCubit;

// What the editor reaches outside itself: the repository's writes and reads, the session's current store
// and the clock of its timers.
struct OperationFormSources
{
    std::function<QCoro::Task<OperationModel>(QString staffId, StoreModel store)> createNewOperation;
    std::function<QCoro::Task<std::optional<OperationModel>>(QString id)> getOperationById;
    std::function<QCoro::Task<OperationModel>(OperationModel operation)> updateOperation;
    std::function<QCoro::Task<>(QString id)> deleteOperation;
    // Read at each use: the store chosen at this moment.
    std::function<std::optional<StoreModel>()> currentStore;
    std::shared_ptr<Clock> clock;

    [[nodiscard]] static OperationFormSources over(std::shared_ptr<OperationsRepository> repository,
                                                   std::shared_ptr<SessionCubit> session,
                                                   std::shared_ptr<Clock> clock = Clock::system());
};

// The state of one open operation editor. A new operation gets its row at once, so that automatic saves,
// files and the financing questionnaire always have an id; edits are saved by themselves 1.5 s after the
// last one and every minute while some are pending. Every write of the operation (automatic, explicit,
// delete) waits for the one before it, so they reach the backend in the order they were made.
class OperationFormCubit final : public Cubit<OperationFormState>
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAutoSaveDelay{1500};
    static constexpr std::chrono::milliseconds kAutoSavePeriod{60000};
    static inline const QString kNoReference = QStringLiteral("Nessun riferimento");
    static inline const QString kAutoReferenceSuffix = QStringLiteral(" - auto");

    OperationFormCubit(OperationFormSources services, std::optional<StaffMemberModel> createdBy,
                       std::optional<OperationModel> operation, QObject *parent = nullptr);
    ~OperationFormCubit() override;

    QCoro::Task<> initForm(std::optional<OperationModel> operation, std::optional<QString> id);
    // Changes the operation's header as edited.
    void edit(const std::function<void(OperationModel &)> &change)
    {
        OperationModel next = state().operation;
        change(next);
        edited(std::move(next));
    }
    template<typename Field>
    void set(Field OperationModel::*member, std::type_identity_t<Field> value)
    {
        edit([&](OperationModel &operation) { operation.*member = std::move(value); });
    }
    // Also makes again, from the customer chosen, a reference that was made from the previous customer's phone.
    void updateCustomer(const CustomerModel &customer);
    // The form the reference and note fields are bound to; it follows the operation.
    [[nodiscard]] FormCubit<OperationModel> &form() { return m_form.form(); }
    void updateOperationDetailsList(QList<OperationDetailModel> lines);

    QCoro::Task<> autoSave();
    // Writes pending edits now (the program is leaving the foreground) and waits for that write.
    QCoro::Task<> flushAutoSave();
    QCoro::Task<> saveOperation(std::optional<OperationStatus> status = std::nullopt);
    // Leaves without saving the edits not yet written; a new operation's row is removed.
    QCoro::Task<> discardAndExit();
    QCoro::Task<> deleteCurrentOperation();

    // A new operation in which nothing was entered yet: leaving it should not leave an empty row behind.
    [[nodiscard]] bool isUntouchedDraft() const;

    void close() override;

private:
    // Every new state passes here, so that the form follows the operation.
    void show(OperationFormState next);
    // The editor starts from this state's operation: the empty fields take its text.
    void start(OperationFormState ready);
    // The new row or the stored operation could not be had; a discard asked meanwhile still leaves.
    void failedToStart(const QString &cause);
    void edited(OperationModel next);
    void startPeriodic();
    void stopTimers();
    [[nodiscard]] bool mayAutoSave() const;
    // The record as written, with what this editor made of an empty reference.
    [[nodiscard]] OperationModel withReference(OperationModel operation, bool explicitSave) const;
    // Removes the row (when asked) once the write before it has ended, then leaves.
    QCoro::Task<> removeAndLeave(bool removeRow);
    // A discard asked while the new row was on its way: the row that arrived goes, then the editor leaves.
    QCoro::Task<> removeCreatedAndLeave(OperationModel created);
    QCoro::Task<OperationModel> createDraft();

    OperationFormSources m_sources;
    std::optional<StaffMemberModel> m_createdBy;
    HeldForm<OperationModel> m_form;
    std::unique_ptr<ClockTimer> m_oneShot;
    std::unique_ptr<ClockTimer> m_periodic;
    WriteSequence m_writes;
    // The new row is on its way; a discard asked meanwhile removes it as soon as it arrives.
    bool m_creatingDraft = false;
    bool m_discardOnceCreated = false;
};

// The editor's lines after a save: each line that did not change while the save ran becomes the line as
// written (with the id and stamps the save gave it); a line changed, added or removed meanwhile stays as the
// editor has it, so the next save writes it.
[[nodiscard]] QList<OperationDetailModel> adoptWrittenLines(const QList<OperationDetailModel> &current,
                                                            const QList<OperationDetailModel> &sent,
                                                            const QList<OperationDetailModel> &written);

} // namespace korvan
