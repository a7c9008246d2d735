#pragma once

#include "stack_facts.h"

#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace korvan::testing {

// A second gateway on a free port over the running stack's database, with settings the shared stack must not
// have (time-outs of a few hundred ms, a small pool, low sign-in limits, other auth behaviour, fewer rows in an
// answer), given as stack.env keys; a key ending in _TOKEN or _PASSWORD goes to the copied secrets.env instead, where
// credentials belong.
// Its stack folder is a temporary copy carrying those settings, so its counters, caches and stored files are
// its own. Runs KORVAN_GATEWAY_BIN when set, else the gateway of this build; stopped when destroyed.
class SecondGateway final
{
public:
    SecondGateway(const StackFacts &stack, const QHash<QString, QString> &settings);
    ~SecondGateway();
    SecondGateway(const SecondGateway &) = delete;
    SecondGateway &operator=(const SecondGateway &) = delete;

    // The stack as seen through this gateway: the same folder, keys and database, this gateway's address.
    // Nothing when it did not start or did not answer /health within 15 s.
    [[nodiscard]] const std::optional<StackFacts> &env() const { return m_env; }
    [[nodiscard]] bool running() const { return m_env.has_value(); }
    [[nodiscard]] QString url() const { return m_env ? m_env->url : QString(); }
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    // Everything the gateway wrote to its error output so far: its log.
    [[nodiscard]] QByteArray log() const;
    // Stops the gateway and starts it again over the same folder, its stored files included, as a restart of the
    // service would; false when it did not answer /health again within 15 s.
    bool restart();

private:
    void start(const StackFacts &env);
    void stop();
    [[nodiscard]] bool writeStackFolder(const StackFacts &stack, const QHash<QString, QString> &settings) const;

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    std::optional<StackFacts> m_env;
};

// Resident memory of a process in kB, from /proc; -1 when it cannot be read.
[[nodiscard]] qint64 residentKilobytes(qint64 pid);
// The most resident memory the process has had so far, likewise.
[[nodiscard]] qint64 peakResidentKilobytes(qint64 pid);
// The bytes the process has read through its read calls so far, from files and sockets alike (rchar of /proc); -1
// when it cannot be read.
[[nodiscard]] qint64 bytesRead(qint64 pid);
// The pid of the stack's own gateway, from the stack folder; 0 when unknown.
[[nodiscard]] qint64 stackGatewayPid(const StackFacts &stack);

} // namespace korvan::testing
