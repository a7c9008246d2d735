/*
 * Prepares two companies on the stack and gives task tests the means to write and check around the
 * repository. Calls under test go through m_repository, which is signed in as the user of m_mine;
 * m_theirs has data but no client here. Rows the program would not write, and checks of what was
 * really stored, go through m_db. The helpers build drafts, turn a failing call into its message
 * and bring rows into a fixed order for comparison.
 */
#pragma once

#include "core/data/app_exception.h"
#include "features/tasks/data/tasks_repository.h"

#include "stack_testing.h"

#include <supabase/client.h>
#include <supabase/stream.h>

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// Tasks through the repository, signed in as the admins of two companies; colleagues without a login
// and their default rules are written beside them as the database's owner.
class TasksOnStack : public testing::StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        // The order matters: the admin creates the tenants, and signing in needs the user that
        // came with m_mine.
        m_admin = std::make_unique<testing::StackAdmin>(m_stack);
        m_mine = m_admin->createTenant(u"tasks"_s);
        m_theirs = m_admin->createTenant(u"tasks-other"_s);
        m_db = std::make_unique<testing::SuperuserSession>(m_stack);
        m_client = testing::signedInClient(m_stack, m_mine.user.email, m_mine.user.password);
        m_repository = std::make_unique<TasksRepository>(m_client);
    }

    // A staff member of the company without a login, with the given default rules (minutes, channel).
    QString colleague(const testing::TestTenant &tenant, const QList<std::pair<int, QString>> &defaults = {})
    {
        // Every insert returns exactly one row, so at(0) is enough; the id is needed for the rules
        // below.
        const QString id = m_db->query("insert into public.staff_members (company_id, name) values ($1, 'Collega') "
                                       "returning id",
                                       {tenant.companyId})
                               .at(0)
                               .at(0);
        for (const auto &[minutes, channel] : defaults)
            m_db->query(
                "insert into public.staff_task_reminder_defaults (company_id, staff_id, minutes_before, channel) "
                "values ($1, $2, $3::integer, $4)",
                {tenant.companyId, id, QString::number(minutes), channel});
        return id;
    }

    // (staff, minutes, channel) of a task's reminder rows, sorted.
    QList<QStringList> remindersOf(const QString &taskId)
    {
        // The casts keep the column names, and PostgreSQL sorts by the output column when names
        // match, so the minutes are ordered as text: 1440 comes before 15.
        return m_db->query("select staff_id::text, minutes_before::text, channel from public.task_reminders "
                           "where task_id = $1 order by staff_id, minutes_before, channel",
                           {taskId});
    }

    // The table name is joined into the statement because a parameter can stand only for a value.
    // Pass a fixed name written in the test.
    int count(const QByteArray &table, const QString &companyId)
    {
        return m_db->query("select count(*) from public." + table + " where company_id = $1", {companyId})
            .at(0)
            .at(0)
            .toInt();
    }

    // Sets only what the tests vary. Without a store the task belongs to the whole company.
    static TaskModel draft(const QString &title, std::optional<QDateTime> due, std::optional<QString> store = {})
    {
        TaskModel task;
        task.title = title;
        task.dueDate = std::move(due);
        task.storeId = std::move(store);
        return task;
    }

    // Runs the task and returns the text of its AppException, or an empty string if it succeeded.
    // Any other exception passes through and fails the test.
    template<typename T>
    [[nodiscard]] static QString failureOf(QCoro::Task<T> task)
    {
        try {
            (void)testing::runTask(std::move(task));
        } catch (const AppException &error) {
            return error.message();
        }
        return {};
    }

    static QList<QStringList> sorted(QList<QStringList> rows)
    {
        // Rows compare column by column as text, the same way remindersOf() orders its minutes, so
        // expected rows can be written in any order.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::unique_ptr<testing::StackAdmin> m_admin;
    testing::TestTenant m_mine;
    testing::TestTenant m_theirs;
    std::unique_ptr<testing::SuperuserSession> m_db;
    std::shared_ptr<supabase::Client> m_client;
    std::unique_ptr<TasksRepository> m_repository;
};

} // namespace korvan
