#pragma once

#include "stack_client.h"
#include "superuser_session.h"

namespace korvan::gateway::testing {

// Stops a database backend as a machine too busy to run it would hold it still, until thawed or out of scope, so
// that a failed check never leaves the database frozen.
class Frozen final
{
public:
    explicit Frozen(qint64 pid);
    ~Frozen();
    Frozen(const Frozen &) = delete;
    Frozen &operator=(const Frozen &) = delete;
    // Whether the signal was sent to the process and waits for it to run again.
    [[nodiscard]] bool holds(int signal) const;
    void thaw();

private:
    qint64 m_pid = 0;
};

// The backend that serves a gateway's next REST request: with one serving thread, requests one after the other
// take the connection the last one gave back.
[[nodiscard]] qint64 nextBackend(const StackFacts &env);
[[nodiscard]] bool backendGone(SuperuserSession &db, qint64 pid);

} // namespace korvan::gateway::testing
