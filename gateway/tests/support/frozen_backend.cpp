/*
 * Freezes a process with SIGSTOP until SIGCONT, and reads from /proc which signals wait for it
 * meanwhile. The pid from nextBackend can be given to Frozen and later to backendGone. Ask holds
 * before thaw, which forgets the pid.
 */
#include "frozen_backend.h"

#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>

#include <utility>

namespace korvan::gateway::testing {

Frozen::Frozen(qint64 pid) : m_pid(pid)
{
    EXPECT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
}

Frozen::~Frozen()
{
    thaw();
}

bool Frozen::holds(int signal) const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // Signals sent to the process and to one of its threads wait in two masks, each in hex, bit 0 for signal 1.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) {
            // SIGTERM is 15, so its bit is 1 << 14, which the mask shows as 4000 in hex.
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (signal - 1)))
                return true;
        }
    }
    return false;
}

void Frozen::thaw()
{
    // Clearing the pid first makes the destructor's thaw do nothing after an explicit one, so a
    // pid reused since then gets no signal.
    const qint64 pid = std::exchange(m_pid, 0);
    if (pid > 0)
        ::kill(pid_t(pid), SIGCONT);
}

qint64 nextBackend(const StackFacts &env)
{
    const Reply pid = StackClient(env).rest("GET", QStringLiteral("rpc/attack_test_backend_pid"));
    EXPECT_EQ(pid.status, 200) << pid.body.constData();
    return pid.body.trimmed().toLongLong();
}

bool backendGone(SuperuserSession &db, qint64 pid)
{
    return db.query("select count(*) from pg_stat_activity where pid = $1", {QString::number(pid)})[0][0].toInt() == 0;
}

} // namespace korvan::gateway::testing
