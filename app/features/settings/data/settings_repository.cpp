/*
 * Reads, inserts and deletes reminder rules through one table repository and rewords failures for
 * the user. Each method awaits inside its try block, so errors that arrive only when the backend
 * answers are caught too. A duplicate rule gets its own text; other failures get an Italian prefix
 * naming the operation and are raised with their cause.
 */
#include "features/settings/data/settings_repository.h"

#include "core/data/app_exception.h"
#include "core/logging/log.h"

#include <supabase/exceptions.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// PostgreSQL's code for a broken unique constraint.
constexpr auto kUniqueViolation = "23505";

TableOptions reminderDefaults()
{
    TableOptions options;
    options.table = u"staff_task_reminder_defaults"_s;
    return options;
}

} // namespace

SettingsRepository::SettingsRepository(std::shared_ptr<supabase::Client> client)
    : m_rules(std::move(client), reminderDefaults())
{
}

QCoro::Task<std::vector<ReminderDefaultModel>> SettingsRepository::getMyReminderDefaults(QString companyId,
                                                                                         QString staffId) const
{
    // Holds its own copies of both ids, so the filter does not depend on the method's parameters.
    const auto shape = [companyId, staffId](supabase::QueryBuilder query) {
        return query.eq(u"company_id"_s, companyId)
            .eq(u"staff_id"_s, staffId)
            .order(u"minutes_before"_s, {.ascending = true});
    };
    try {
        co_return co_await m_rules.list(QString(), shape);
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore nel caricamento delle preferenze notifiche: "_s, error);
    }
}

QCoro::Task<ReminderDefaultModel> SettingsRepository::addReminderDefault(ReminderDefaultModel rule) const
{
    try {
        co_return co_await m_rules.insert(std::move(rule), QString());
    } catch (const supabase::PostgrestException &error) {
        // The duplicate is recognised by the backend's code, not by reading the list first, so it
        // also holds when another client stored the same rule. An exception thrown in this handler
        // is not caught by the handler below it, so the text reaches the caller without the
        // prefix.
        if (error.code() == QLatin1String(kUniqueViolation)) {
            logLine(kDuplicateReminderText);
            throw AppException(kDuplicateReminderText);
        }
        raiseFailureWithCause(u"Errore salvataggio promemoria: "_s, error);
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore salvataggio promemoria: "_s, error);
    }
}

QCoro::Task<> SettingsRepository::deleteReminderDefault(QString id) const
{
    try {
        co_await m_rules.remove(std::move(id), QString());
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore durante l'eliminazione: "_s, error);
    }
}

} // namespace korvan
