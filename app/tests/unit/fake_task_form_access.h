/*
 * Supplies the task form with fake data sources and records what it writes. The fixture's fields
 * are both the input, such as staff, defaults and failures, and the log of saves, reminder reads
 * and status writes. Tests set the input, open a form, act on it and then read the log. Task
 * fetches and status writes wait for answers given by the test, while the other sources answer at
 * once.
 */
#pragma once

#include "core/data/app_exception.h"
#include "features/tasks/blocs/task_form_cubit.h"

#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvan::testing {

using namespace Qt::Literals::StringLiterals;

inline StoreModel store(const QString &id, const QString &name)
{
    StoreModel s;
    s.id = id;
    s.name = name;
    return s;
}

// The id doubles as the name, so a list of names in an expectation reads as a list of ids.
inline StaffMemberModel member(const QString &id, std::vector<StoreModel> stores)
{
    StaffMemberModel m;
    m.id = id;
    m.name = id;
    m.assignedStores = std::move(stores);
    return m;
}

// One successful save. The flag tells an update from a creation, as both land in the same list.
struct SavedCall
{
    bool update = false;
    TaskModel task;
    QStringList assignees;
    QList<TaskReminderConfig> rules;
    QString me;
};

// A session of staff member "me" working in store "here", and repositories answering at once.
class TaskFormFixture : public ::testing::Test
{
protected:
    // The functions capture the fixture and read its fields when called, so a test can change a
    // field after the form is open. The fixture must outlive each form built on them.
    TaskFormSources access()
    {
        // Builds the create and update sources from one body, which differ only in the flag
        // recorded.
        const auto save = [this](bool update) {
            return [this, update](TaskModel task, QStringList ids, QList<TaskReminderConfig> rules, QString me) {
                return testing::atOnce([&]() -> TaskModel {
                    // Checked before recording, so a refused save leaves no entry in the saved
                    // list.
                    if (saveFailure)
                        throw AppException(*saveFailure);
                    saved.push_back({update, task, ids, rules, me});
                    // The task comes back as it was sent: a created one gets no id here.
                    return task;
                });
            };
        };
        // The id is not checked, so the test decides which task each fetch answers with.
        return {
            .fetchTask = [this](QString) { return fetches.next(); },
            .personalReminders =
                [this](QString staffId, QString taskId) {
                    return testing::atOnce([&]() -> std::vector<TaskReminderConfig> {
                        remindersAsked.append(staffId + u"/"_s + taskId);
                        return std::vector<TaskReminderConfig>(personal);
                    });
                },
            .myDefaults =
                [this](QString, QString) {
                    return testing::atOnce([&]() -> std::vector<ReminderDefaultModel> {
                        if (!defaults)
                            throw AppException(u"Errore nel caricamento delle preferenze notifiche: giù"_s);
                        return std::vector<ReminderDefaultModel>(*defaults);
                    });
                },
            .allStaff =
                [this](QString) {
                    return testing::atOnce(
                        [&]() -> std::vector<StaffMemberModel> { return std::vector<StaffMemberModel>(staff); });
                },
            .create = save(false),
            .update = save(true),
            .updateStatus =
                [this](TaskStatus status, QString taskId, QString staffId) {
                    // Written once the caller has waited: what it handed over must still hold then.
                    return testing::afterTurn(statusAnswers.next(), [this, status, taskId, staffId] {
                        // The status is written as its number: value 1 for task "t1" by "me" gives
                        // "1/t1/me".
                        statusWrites.append(u"%1/%2/%3"_s.arg(int(status)).arg(taskId, staffId));
                    });
                },
            .companyId = [] { return std::optional(u"c1"_s); },
            .actingMember = [] { return std::optional(member(u"me"_s, {})); },
            .currentStoreId = [this] { return currentStore; },
        };
    }

    // Turns the event loop before returning, so the test starts from a form that has received its
    // immediate answers. A fetch still waits until the test resolves it.
    std::shared_ptr<TaskFormCubit> open(std::optional<TaskModel> task = std::nullopt,
                                        std::optional<QString> id = std::nullopt)
    {
        auto cubit =
            std::make_shared<TaskFormCubit>(access(), std::vector<StaffMemberModel>{}, std::move(task), std::move(id));
        letAnswersArrive();
        return cubit;
    }

    static QStringList groupNames(const TaskFormState &state)
    {
        QStringList names;
        for (const StaffGroup &group : state.groupedAvailableStaff)
            names.append(group.name);
        return names;
    }

    // An empty list means no preferences are stored; no value at all makes loading them fail.
    std::optional<std::vector<ReminderDefaultModel>> defaults = std::vector<ReminderDefaultModel>{};
    std::vector<TaskReminderConfig> personal;
    // Three cases for grouping: a member of the current store, one of another store and one with
    // no store.
    std::vector<StaffMemberModel> staff{member(u"me"_s, {store(u"here"_s, u"Qui"_s)}),
                                        member(u"far"_s, {store(u"there"_s, u"Là"_s)}), member(u"boss"_s, {})};
    std::optional<QString> currentStore = u"here"_s;
    // While set, both creating and updating fail with this text.
    std::optional<QString> saveFailure;
    PendingAnswers<TaskModel> fetches;
    std::vector<SavedCall> saved;
    QStringList remindersAsked; // "staff/task"
    QStringList statusWrites;   // "status/task/staff"
    PendingAnswers<bool> statusAnswers;
};

} // namespace korvan::testing
