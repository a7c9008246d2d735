#pragma once

#include "stack_client.h"

#include <QHash>
#include <QProcess>
#include <QString>

#include <memory>

namespace korvan::gateway::testing {

// A gateway of its own for one test, on a free port in front of the running stack's database, with settings
// (KORVAN_GATEWAY_* keys) that the shared stack must not have, such as time-outs of a few hundred ms.
class SpawnedGateway final
{
public:
    // Nothing when the binary is missing or /health does not answer within 15 s.
    static std::unique_ptr<SpawnedGateway> start(const StackEnv &stack, const QHash<QString, QString> &settings);
    ~SpawnedGateway();

    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }

private:
    SpawnedGateway() = default;
    QProcess m_process;
    quint16 m_port = 0;
};

// Resident memory of a process in kB, from /proc; -1 when it cannot be read.
[[nodiscard]] qint64 residentKilobytes(qint64 pid);
// The pid of the stack's own gateway, from the stack folder; 0 when unknown.
[[nodiscard]] qint64 stackGatewayPid(const StackEnv &stack);

} // namespace korvan::gateway::testing
