#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "features/settings/models/reminder_default_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

inline const QString kDuplicateReminderText = QStringLiteral("Hai già impostato questo identico promemoria.");

// A staff member's default reminders in staff_task_reminder_defaults. The company and the staff member
// are the caller's, given at every call; the access rules let a member reach their own rules only.
class SettingsRepository final : public CoroutineOwner
{
public:
    explicit SettingsRepository(std::shared_ptr<supabase::Client> client);

    // Shortest warning first.
    [[nodiscard]] QCoro::Task<std::vector<ReminderDefaultModel>> getMyReminderDefaults(QString companyId,
                                                                                       QString staffId) const;
    // The stored rule with its id; an identical rule already stored fails with kDuplicateReminderText.
    [[nodiscard]] QCoro::Task<ReminderDefaultModel> addReminderDefault(ReminderDefaultModel rule) const;
    [[nodiscard]] QCoro::Task<> deleteReminderDefault(QString id) const;

private:
    TableRepository<ReminderDefaultModel> m_rules;
};

} // namespace korvan
