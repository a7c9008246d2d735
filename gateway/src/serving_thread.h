#pragma once

#include "gateway_context.h"

#include <QThread>

#include <condition_variable>
#include <mutex>

namespace korvan::gateway {

class HttpServer;

// A thread with its own event loop, database pool and copy of every HTTP service: the services stay
// single-threaded, and only what the shared context points at (rate limits, session checks) is shared.
class ServingThread final : public QThread
{
    Q_OBJECT
public:
    // The context's pool is replaced by the thread's own, holding its share of the connections; what else the
    // context points at must outlive the thread.
    explicit ServingThread(GatewayContext shared, QObject *parent = nullptr);
    ~ServingThread() override;

    // Starts the thread and waits until its server takes connections; the server belongs to the thread.
    [[nodiscard]] HttpServer *startServing();

protected:
    void run() override;

private:
    GatewayContext m_shared;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    HttpServer *m_server = nullptr;
};

} // namespace korvan::gateway
