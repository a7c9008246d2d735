/*
 * Routes parsed requests to their handlers and turns the responses into HTTP/1.1 bytes. Sockets
 * come in either as descriptors accepted elsewhere or from a listener bound here, and both ways
 * end in one HttpConnection per socket. Each connection is given a callback into answer(), which
 * picks the route by path, awaits its handler and turns an exception into a plain 500. Routes and
 * limits are plain members without a lock, so they belong to the server's own thread.
 */
#include "http/http_server.h"

#include "common/log_text.h"
#include "http/http_connection.h"

#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <exception>

namespace korvan::gateway {

namespace {

QByteArrayView reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    // A code without a phrase here still gets a complete status line; clients go by the number.
    default:
        return "Status";
    }
}

// What went wrong may quote SQL, paths or driver text: the log gets it, the client the same words every time.
HttpResponse internalError(QByteArrayView detail)
{
    logFault("unexpected failure", detail);
    return HttpResponse::json(500, QJsonDocument(QJsonObject{{"message", QStringLiteral("Internal server error")}}));
}

} // namespace

// Taken by value so the response lives in the coroutine's own frame rather than in a temporary of
// the caller.
QCoro::Task<HttpResponse> answeredAtOnce(HttpResponse response)
{
    co_return response;
}

QByteArray serializeResponse(const HttpResponse &response, bool headRequest, bool closeConnection)
{
    // Appended piece by piece into one buffer: every answer passes here, and each joined temporary is a copy.
    QByteArray out;
    // The extra 256 bytes are room for the status line and headers; longer ones only make the
    // buffer grow.
    out.reserve(response.body.size() + 256);
    out.append("HTTP/1.1 ")
        .append(QByteArray::number(response.status))
        .append(' ')
        .append(reasonPhrase(response.status))
        .append("\r\n");
    for (const auto &[name, value] : response.headers) {
        // The length is always computed from the body below, so one set by a handler is dropped:
        // two differing lengths would make the message ambiguous.
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            continue;
        out.append(name).append(": ").append(value).append("\r\n");
    }
    // These answers end at the blank line. Body bytes sent after it would be read as the start of
    // the next response on a kept connection.
    const bool bodyless = response.status == 204 || response.status == 304 || response.status < 200;
    if (!bodyless)
        out.append("Content-Length: ").append(QByteArray::number(response.body.size())).append("\r\n");
    if (closeConnection)
        out.append("Connection: close\r\n");
    out.append("\r\n");
    if (!headRequest && !bodyless)
        out.append(response.body);
    return out;
}

HttpServer::HttpServer(const HttpLimits &limits, QObject *parent) : QObject(parent), m_limits(limits) {}

void HttpServer::route(const QString &prefix, Handler handler, std::optional<qint64> maxBodyBytes)
{
    m_routes.push_back({prefix, std::move(handler)});
    // The limit is stored under the same prefix because the body size is judged while the request
    // is being read, before answer() looks up a route.
    if (maxBodyBytes)
        m_limits.routeBodyLimits.append({prefix, *maxBodyBytes});
}

void HttpServer::serveDescriptor(qintptr descriptor, std::shared_ptr<ConnectionLimiter::Ticket> ticket)
{
    // Without a socket nothing is served, and this reference to the ticket goes when the function
    // returns.
    if (QTcpSocket *socket = socketFromDescriptor(descriptor, this))
        serveSocket(socket, std::move(ticket));
}

void HttpServer::bind(QTcpServer *listener)
{
    connect(listener, &QTcpServer::newConnection, this, [this, listener] {
        // One signal may find several connections waiting, so the queue is emptied each time.
        // These connections carry no ticket.
        while (QTcpSocket *socket = listener->nextPendingConnection())
            serveSocket(socket, nullptr);
    });
}

void HttpServer::serveSocket(QTcpSocket *socket, std::shared_ptr<ConnectionLimiter::Ticket> ticket)
{
    // The callback holds a bare pointer to this server, so it must not run once the server is
    // gone.
    new HttpConnection(
        socket, m_limits, [this](HttpRequest request) { return answer(std::move(request)); }, std::move(ticket), this);
}

const HttpServer::Route *HttpServer::routeFor(const QString &path) const
{
    const Route *best = nullptr;
    for (const Route &route : m_routes) {
        // For /orders/form/1, a route at /orders/form (12 characters) beats one at /orders (7),
        // whichever was registered first. Between equal prefixes the earlier one stays.
        if (pathUnderPrefix(path, route.prefix) && (!best || route.prefix.size() > best->prefix.size()))
            best = &route;
    }
    return best;
}

QCoro::Task<HttpResponse> HttpServer::answer(HttpRequest request) const
{
    // This points into m_routes and is used across a suspension; adding a route meanwhile could
    // move the vector's elements, so register routes before serving.
    const Route *route = routeFor(request.path);
    if (!route)
        co_return HttpResponse::json(
            404, QJsonDocument(QJsonObject{{"message", QStringLiteral("no route matched with those values")}}));
    try {
        // Awaited inside the try, so an exception thrown after the handler has suspended is caught
        // here too.
        co_return co_await route->handler(std::move(request));
    } catch (const std::exception &error) {
        co_return internalError(error.what());
    } catch (...) {
        co_return internalError("not a standard exception");
    }
}

} // namespace korvan::gateway
