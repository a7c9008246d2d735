#pragma once

#include "stack_client.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

struct pg_conn;

namespace korvan::gateway::testing {

// A session of the cluster's superuser over the stack's unix socket, for what tests must see or do behind
// the gateway's back (pg_stat_activity, locks, terminating backends).
class SuperuserSession final
{
public:
    explicit SuperuserSession(const StackEnv &stack);
    ~SuperuserSession();
    SuperuserSession(const SuperuserSession &) = delete;
    SuperuserSession &operator=(const SuperuserSession &) = delete;

    [[nodiscard]] bool isOpen() const;
    // Rows of text values; throws std::runtime_error with the server's message when the statement fails.
    QList<QStringList> query(const QByteArray &sql);

private:
    pg_conn *m_conn = nullptr;
};

} // namespace korvan::gateway::testing
