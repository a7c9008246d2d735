#pragma once

#include "common/gateway_config.h"

#include <QThread>

#include <condition_variable>
#include <mutex>

namespace korvan::gateway {

class HttpServer;

// A thread with its own event loop, database pool and copy of every HTTP service: nothing it serves is shared
// with the other threads, so the services stay single-threaded.
class ServingThread final : public QThread
{
    Q_OBJECT
public:
    ServingThread(GatewayConfig config, int poolSize, QObject *parent = nullptr);
    ~ServingThread() override;

    // Starts the thread and waits until its server takes connections; the server belongs to the thread.
    [[nodiscard]] HttpServer *startServing();

protected:
    void run() override;

private:
    GatewayConfig m_config;
    int m_poolSize;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    HttpServer *m_server = nullptr;
};

} // namespace korvan::gateway
