/*
 * Loads, adds and deletes one staff member's default reminders and publishes each step as a new
 * state. Everything outside goes through the functions in ReminderDefaultsSources, and exceptions
 * from them or from a missing session id end up as a failure state with a message. Requests can
 * overlap, so after each wait the code works from the state as it is then, not from the list it
 * started with. A load is guarded by a generation counter, while a delete changes the list first
 * and repairs it if refused.
 */
#include "features/settings/blocs/reminder_defaults_cubit.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/data/app_exception.h"
#include "features/settings/data/settings_repository.h"

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

void sortByMinutes(QList<ReminderDefaultModel> &rules)
{
    // Stable, so rules with equal minutes, such as a push and an e-mail both at 60, keep their
    // relative order.
    std::stable_sort(rules.begin(), rules.end(), [](const ReminderDefaultModel &a, const ReminderDefaultModel &b) {
        return a.minutesBefore < b.minutesBefore;
    });
}

// The list as it is now with the rules whose delete was refused put back where they stood before it:
// a rule added or another rule deleted in between keeps its own fate.
QList<ReminderDefaultModel> withRestored(const QList<ReminderDefaultModel> &before,
                                         const QList<ReminderDefaultModel> &now,
                                         const QList<ReminderDefaultModel> &refused)
{
    // Walking the old list first gives a refused rule its old place among rules with equal
    // minutes. Take before = A15, B60, C60 with B's delete refused, and now = A15, C60, D30: the
    // first loop gives A, B, C, the second appends D, and the sort yields A15, D30, B60, C60.
    QList<ReminderDefaultModel> list;
    for (const ReminderDefaultModel &rule : before) {
        if (now.contains(rule) || refused.contains(rule))
            list.append(rule);
    }
    for (const ReminderDefaultModel &rule : now) {
        if (!before.contains(rule))
            list.append(rule);
    }
    sortByMinutes(list);
    return list;
}

} // namespace

ReminderDefaultsSources ReminderDefaultsSources::of(std::shared_ptr<SessionCubit> session,
                                                    std::shared_ptr<SettingsRepository> repository)
{
    // The functions hold shared pointers, so the session and the repository live at least as long
    // as these sources. The ids are read from the session at each call, so a change of company or
    // staff member is picked up by the next request.
    return {
        .load =
            [repository](QString companyId, QString staffId) {
                return repository->getMyReminderDefaults(std::move(companyId), std::move(staffId));
            },
        .add = [repository](ReminderDefaultModel rule) { return repository->addReminderDefault(std::move(rule)); },
        .remove = [repository](QString id) { return repository->deleteReminderDefault(std::move(id)); },
        .companyId = [session]() -> std::optional<QString> {
            const auto &company = session->state().company;
            return company ? company->id : std::nullopt;
        },
        .staffId = [session]() -> std::optional<QString> {
            const auto &member = session->state().currentStaffMember;
            return member ? member->id : std::nullopt;
        },
    };
}

ReminderDefaultsState ReminderDefaultsState::copyWith(ReminderDefaultsStatus nextStatus,
                                                      std::optional<QString> nextError,
                                                      std::optional<QList<ReminderDefaultModel>> nextReminders) const
{
    // Without a new list the current one stays, which keeps the rules available while a load runs;
    // an empty list given explicitly does replace it.
    std::optional<QString> error = nextError;
    if (!error && nextStatus == ReminderDefaultsStatus::failure)
        error = errorMessage;
    return {.status = nextStatus, .reminders = nextReminders.value_or(reminders), .errorMessage = std::move(error)};
}

ReminderDefaultsCubit::ReminderDefaultsCubit(ReminderDefaultsSources access, QObject *parent)
    : Cubit(ReminderDefaultsState{}, parent), m_sources(std::move(access))
{
}

QCoro::Task<> ReminderDefaultsCubit::loadReminders()
{
    // Two overlapping loads get, say, 1 and 2. When the first one answers, 1 no longer equals 2,
    // so its rules or its error are dropped and the second decides the state.
    const int generation = ++m_loadGeneration;
    const auto current = [&] { return generation == m_loadGeneration; };
    emitState(state().copyWith(ReminderDefaultsStatus::loading));
    try {
        // Asked for inside the try, so a session without a company or staff member becomes a
        // failure state instead of an exception leaving the coroutine.
        const QString companyId = requireCompanyId();
        const QString staffId = requireStaffId();
        const std::vector<ReminderDefaultModel> rules = co_await m_sources.load(companyId, staffId);
        if (current())
            emitState(state().copyWith(ReminderDefaultsStatus::success, std::nullopt,
                                       QList<ReminderDefaultModel>(rules.begin(), rules.end())));
    } catch (const std::exception &error) {
        if (current())
            emitState(state().copyWith(ReminderDefaultsStatus::failure, errorText(error)));
    }
}

QCoro::Task<> ReminderDefaultsCubit::addReminder(QString channel, qint64 minutesBefore)
{
    emitState(state().copyWith(ReminderDefaultsStatus::loading));
    std::optional<QString> failure;
    try {
        ReminderDefaultModel rule;
        rule.companyId = requireCompanyId();
        rule.staffId = requireStaffId();
        rule.minutesBefore = minutesBefore;
        rule.channel = std::move(channel);
        const ReminderDefaultModel stored = co_await m_sources.add(std::move(rule));
        // Read after the wait, so a rule deleted while the request ran is not brought back. The
        // rule appended is the backend's answer, which carries the id a later delete needs.
        QList<ReminderDefaultModel> list = state().reminders;
        list.append(stored);
        sortByMinutes(list);
        emitState(state().copyWith(ReminderDefaultsStatus::success, std::nullopt, std::move(list)));
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure) {
        // Must come before the reload: loading drops the message, so listeners can show it only
        // from this state.
        emitState(state().copyWith(ReminderDefaultsStatus::failure, failure));
        launch(loadReminders());
    }
}

QCoro::Task<> ReminderDefaultsCubit::deleteReminder(QString id)
{
    // Kept for the refusal case, where it tells which rules stood where before the delete.
    const QList<ReminderDefaultModel> before = state().reminders;
    QList<ReminderDefaultModel> remaining;
    QList<ReminderDefaultModel> removed;
    for (const ReminderDefaultModel &rule : before)
        (rule.id == id ? removed : remaining).append(rule);
    emitState(state().copyWith(ReminderDefaultsStatus::success, std::nullopt, std::move(remaining)));
    try {
        co_await m_sources.remove(id);
    } catch (const std::exception &error) {
        // The restore starts from the current list, not from the snapshot alone, so changes made
        // during the request survive. After a successful delete nothing more is emitted, since the
        // list is already right.
        emitState(state().copyWith(ReminderDefaultsStatus::failure, errorText(error),
                                   withRestored(before, state().reminders, removed)));
    }
}

// Throws for a missing or an empty id, so no request goes out without a company; the callers'
// catch blocks turn the text into the error shown.
QString ReminderDefaultsCubit::requireCompanyId() const
{
    const std::optional<QString> id = m_sources.companyId();
    if (!id || id->isEmpty())
        throw AppException(u"Nessuna azienda nella sessione"_s);
    return *id;
}

QString ReminderDefaultsCubit::requireStaffId() const
{
    const std::optional<QString> id = m_sources.staffId();
    if (!id || id->isEmpty())
        throw AppException(u"Nessun membro dello staff nella sessione"_s);
    return *id;
}

} // namespace korvan
