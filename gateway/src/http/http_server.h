#pragma once

#include "http/connection_limiter.h"
#include "http/http_limits.h"
#include "http/http_message.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace korvan::gateway {

// The routes of one serving thread: each connection handed to it is read under the limits, and each request
// goes to the handler registered for the longest matching path prefix.
class HttpServer final : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

    explicit HttpServer(const HttpLimits &limits = {}, QObject *parent = nullptr);

    // A route with a body limit of its own refuses a larger body with 413 from its declared length, before
    // reading it; the limit only lowers the server's own.
    void route(const QString &prefix, Handler handler, std::optional<qint64> maxBodyBytes = std::nullopt);
    // Serves a socket accepted on another thread; the ticket is held until the connection closes.
    void serveDescriptor(qintptr descriptor, std::shared_ptr<ConnectionLimiter::Ticket> ticket);
    // Serves every connection the listener accepts, on this thread.
    void bind(QTcpServer *listener);

private:
    struct Route
    {
        QString prefix;
        Handler handler;
    };

    void serveSocket(QTcpSocket *socket, std::shared_ptr<ConnectionLimiter::Ticket> ticket);
    [[nodiscard]] const Route *routeFor(const QString &path) const;
    QCoro::Task<HttpResponse> answer(HttpRequest request) const;

    HttpLimits m_limits;
    std::vector<Route> m_routes;
};

// The task of a handler whose answer is made at once.
[[nodiscard]] QCoro::Task<HttpResponse> answeredAtOnce(HttpResponse response);

// Serialises a response to HTTP/1.1 bytes. HEAD answers keep Content-Length but drop the body.
[[nodiscard]] QByteArray serializeResponse(const HttpResponse &response, bool headRequest, bool closeConnection);

} // namespace korvan::gateway
