/*
 * Runs an HTTP server on its own thread: run() builds the pool, context copy and server on its
 * stack, publishes the server pointer under the mutex for the waiting startServing(), then enters
 * the event loop.
 */
#include "serving_thread.h"

#include "gateway_app.h"

namespace korvan::gateway {

ServingThread::ServingThread(GatewayContext shared, QObject *parent) : QThread(parent), m_shared(std::move(shared)) {}

ServingThread::~ServingThread()
{
    quit();
    wait();
}

HttpServer *ServingThread::startServing()
{
    start();
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return m_server != nullptr; });
    return m_server;
}

void ServingThread::run()
{
    // Declared before the server, so it is destroyed after it.
    PgPool pool(m_shared.config.conninfo(), m_shared.config.servingPoolLimits());
    GatewayContext context = m_shared;
    context.pool = &pool;
    HttpServer server(context.config.http);
    installServices(server, context);
    {
        const std::lock_guard lock(m_mutex);
        m_server = &server;
    }
    m_ready.notify_all();
    exec();
}

} // namespace korvan::gateway
