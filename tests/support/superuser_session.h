#pragma once

#include "stack_facts.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

struct pg_conn;

namespace korvan::testing {

// A session of the cluster's superuser over the stack's unix socket, for what tests must see or do behind
// the gateway's back (pg_stat_activity, locks, terminating backends, restarting the cluster).
class SuperuserSession final
{
public:
    explicit SuperuserSession(const StackFacts &stack);
    ~SuperuserSession();
    SuperuserSession(const SuperuserSession &) = delete;
    SuperuserSession &operator=(const SuperuserSession &) = delete;

    [[nodiscard]] bool isOpen() const;
    // Rows of text values, with $1.. bound to the given texts; throws std::runtime_error with the server's
    // message when the statement fails.
    QList<QStringList> query(const QByteArray &sql, const QStringList &parameters = {});

private:
    pg_conn *m_conn = nullptr;
};

// Restarts the stack's PostgreSQL the way the stack script runs it (pg_ctl as the cluster's owner, fast mode,
// a clean environment) and returns once it accepts connections again; false when pg_ctl failed.
[[nodiscard]] bool restartDatabase(const StackFacts &stack);

} // namespace korvan::testing
