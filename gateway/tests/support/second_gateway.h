#pragma once

#include "stack_client.h"

#include <QProcess>
#include <QTemporaryDir>

namespace korvan::gateway::testing {

// A second gateway on the same database with settings of its own (low limits, other auth behaviour), for what
// the shared stack must not do. Uses the binary the stack runs (or KORVAN_GATEWAY_BIN); its stack folder is a
// temporary copy, so its counters, caches and stored files are its own. Stopped when dropped.
class SecondGateway
{
public:
    SecondGateway(const StackEnv &env, const QList<QPair<QString, QString>> &settings);
    ~SecondGateway();
    SecondGateway(const SecondGateway &) = delete;
    SecondGateway &operator=(const SecondGateway &) = delete;

    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] const QString &url() const { return m_url; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_url;
    bool m_running = false;
};

} // namespace korvan::gateway::testing
