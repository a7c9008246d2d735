#pragma once

#include "stack_client.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;

namespace korvan::gateway::testing {

// A second gateway on a free port over the running stack's database, with settings of its own (shorter
// time-outs, a smaller pool) given as KORVAN_GATEWAY_* variables; stopped when destroyed.
class GatewayInstance final
{
public:
    GatewayInstance(const StackEnv &stack, const QHash<QString, QString> &settings);
    ~GatewayInstance();

    // Nothing when it did not answer /health in time.
    [[nodiscard]] const std::optional<StackEnv> &env() const { return m_env; }

private:
    QProcess m_process;
    std::optional<StackEnv> m_env;
};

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

// HTTP requests sent at once, each on its own connection, answered in any order; for load and for clients
// that hang up. Every request is timed from its start to its answer.
class ParallelRequests final
{
public:
    struct Answer {
        int status = 0; // 0: no answer (hung up, or the gateway closed without one)
        QByteArray body;
        qint64 elapsedMs = -1;
    };

    ~ParallelRequests();
    // Returns the request's index.
    int start(const QByteArray &method, const QString &url, const Headers &headers, const QByteArray &body = {});
    // Closes the request's connection without waiting for its answer.
    void hangUp(int index);
    // Runs the event loop until every request is answered or closed, or the time is up.
    void waitAll(int timeoutMs);
    [[nodiscard]] const Answer &answer(int index) const { return m_calls.at(index)->answer; }
    [[nodiscard]] int size() const { return int(m_calls.size()); }

private:
    struct Call {
        std::unique_ptr<QTcpSocket> socket;
        QByteArray received;
        QElapsedTimer clock;
        Answer answer;
        bool done = false;
    };
    std::vector<std::unique_ptr<Call>> m_calls;
};

// Polls a condition for up to timeoutMs, running the event loop between tries.
bool eventually(const std::function<bool()> &condition, int timeoutMs);

} // namespace korvan::gateway::testing
