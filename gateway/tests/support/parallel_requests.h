#pragma once

#include "stack_client.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace korvan::gateway::testing {

// HTTP requests sent at once, each on its own connection, answered in any order; for load and for clients
// that hang up. Every request is timed from its start to its answer.
class ParallelRequests final
{
public:
    struct Answer
    {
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
    struct Call
    {
        std::unique_ptr<QTcpSocket> socket;
        QByteArray received;
        QElapsedTimer clock;
        Answer answer;
        bool done = false;
    };
    std::vector<std::unique_ptr<Call>> m_calls;
};

} // namespace korvan::gateway::testing
