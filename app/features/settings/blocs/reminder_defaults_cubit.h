#pragma once

#include "core/blocs/cubit.h"
#include "features/settings/models/reminder_default_model.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class SessionCubit;
class SettingsRepository;

// What the editor reads and writes through, and who it works for (asked at every use): the repository
// and the session in the program, fakes in tests.
struct ReminderDefaultsSources
{
    std::function<QCoro::Task<std::vector<ReminderDefaultModel>>(QString companyId, QString staffId)> load;
    std::function<QCoro::Task<ReminderDefaultModel>(ReminderDefaultModel)> add;
    std::function<QCoro::Task<>(QString id)> remove;
    std::function<std::optional<QString>()> companyId;
    std::function<std::optional<QString>()> staffId;

    [[nodiscard]] static ReminderDefaultsSources of(std::shared_ptr<SessionCubit> session,
                                                    std::shared_ptr<SettingsRepository> repository);
};

enum class ReminderDefaultsStatus { initial, loading, success, failure };

struct ReminderDefaultsState
{
    ReminderDefaultsStatus status = ReminderDefaultsStatus::initial;
    QList<ReminderDefaultModel> reminders;
    std::optional<QString> errorMessage;

    // The message given, else the current one kept by a failure and dropped by any other status.
    [[nodiscard]] ReminderDefaultsState
    copyWith(ReminderDefaultsStatus nextStatus, std::optional<QString> nextError = std::nullopt,
             std::optional<QList<ReminderDefaultModel>> nextReminders = std::nullopt) const;
    bool operator==(const ReminderDefaultsState &) const = default;
};

// The default reminders of the session's staff member, as the reminder settings page edits them.
class ReminderDefaultsCubit final : public Cubit<ReminderDefaultsState>
{
    Q_OBJECT
public:
    explicit ReminderDefaultsCubit(ReminderDefaultsSources access, QObject *parent = nullptr);

    // Only the newest load's answer is shown.
    QCoro::Task<> loadReminders();
    // A refused rule shows its failure, then the list is read again from the backend.
    QCoro::Task<> addReminder(QString channel, qint64 minutesBefore);
    // The rule leaves the list at once and comes back, in its place, when the backend refuses.
    QCoro::Task<> deleteReminder(QString id);

private:
    [[nodiscard]] QString requireCompanyId() const;
    [[nodiscard]] QString requireStaffId() const;

    ReminderDefaultsSources m_sources;
    int m_loadGeneration = 0;
};

} // namespace korvan
