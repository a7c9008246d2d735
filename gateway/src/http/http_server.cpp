#include "http/http_server.h"

#include <QHttpServerRequest>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>

#include <exception>

namespace korvan::gateway {

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method));
    return key ? QByteArray(key).toUpper() : QByteArray("UNKNOWN");
}

HttpRequest toRequest(const QHttpServerRequest &source)
{
    HttpRequest request;
    request.method = methodName(source.method());
    const QUrl url = source.url();
    request.path = url.path(QUrl::FullyDecoded);
    request.rawPath = url.path(QUrl::FullyEncoded).toUtf8();
    request.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    for (const auto &[name, value] : source.headers())
        request.headers.append({name.toLower(), value});
    request.body = source.body();
    request.remote = source.remoteAddress();
    return request;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

HttpResponse internalError(const QString &message)
{
    return HttpResponse::json(500, QJsonDocument(QJsonObject{{"message", message}}));
}

} // namespace

QByteArray serializeResponse(const HttpResponse &response, bool headRequest, bool closeConnection)
{
    QByteArray out;
    out.reserve(response.body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            continue;
        out += name + ": " + value + "\r\n";
    }
    const bool bodyless = response.status == 204 || response.status == 304 || response.status < 200;
    if (!bodyless)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (closeConnection)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!headRequest && !bodyless)
        out += response.body;
    return out;
}

HttpServer::HttpServer(QObject *parent)
    : QAbstractHttpServer(parent)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
            Q_EMIT webSocketOpened(socket.release());
        }
    });
}

void HttpServer::route(const QString &prefix, Handler handler)
{
    m_routes.push_back({prefix, std::move(handler)});
}

const HttpServer::Route *HttpServer::routeFor(const QString &path) const
{
    const Route *best = nullptr;
    for (const Route &route : m_routes) {
        const bool matches = path == route.prefix || path.startsWith(route.prefix.endsWith(u'/') ? route.prefix : route.prefix + u'/')
                             || route.prefix == u"/";
        if (matches && (!best || route.prefix.size() > best->prefix.size()))
            best = &route;
    }
    return best;
}

bool HttpServer::handleRequest(const QHttpServerRequest &source, QTcpSocket *socket)
{
    // Qt passes an upgrade to its websocket server only when the handler took the request and wrote nothing;
    // the socket then arrives through webSocketOpened, whose receiver checks the path.
    if (source.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    HttpRequest request = toRequest(source);
    const Route *route = routeFor(request.path);
    if (!route)
        return false;
    const quint64 sequence = reserveAnswer(socket);
    if (request.body.size() > m_maxBodyBytes) {
        const HttpResponse tooLarge = HttpResponse::json(
            413, QJsonDocument(QJsonObject{{"message", QStringLiteral("Request body too large")}}));
        deliver(socket, sequence, serializeResponse(tooLarge, false, true), true);
        return true;
    }
    connect(socket, &QAbstractSocket::disconnected, request.hangUp.get(), &StopSignal::raise);
    serve(route->handler, std::move(request), socket, sequence);
    return true;
}

void HttpServer::missingHandler(const QHttpServerRequest &source, QTcpSocket *socket)
{
    const HttpRequest request = toRequest(source);
    const HttpResponse notFound = HttpResponse::json(
        404, QJsonDocument(QJsonObject{{"message", QStringLiteral("no route matched with those values")}}));
    deliver(socket, reserveAnswer(socket), serializeResponse(notFound, request.method == "HEAD", false), false);
}

quint64 HttpServer::reserveAnswer(QTcpSocket *socket)
{
    if (!m_pending.contains(socket))
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
    return m_pending[socket].issued++;
}

void HttpServer::deliver(QTcpSocket *socket, quint64 sequence, QByteArray bytes, bool close)
{
    const auto pending = m_pending.find(socket);
    if (pending == m_pending.end())
        return;
    pending->ready.emplace(sequence, std::make_pair(std::move(bytes), close));
    while (!pending->ready.empty() && pending->ready.begin()->first == pending->next) {
        const auto [answer, closeAfter] = pending->ready.begin()->second;
        pending->ready.erase(pending->ready.begin());
        ++pending->next;
        socket->write(answer);
        if (closeAfter) {
            pending->ready.clear();
            socket->disconnectFromHost();
            return;
        }
    }
}

QCoro::Task<> HttpServer::serve(Handler handler, HttpRequest request, QTcpSocket *socket, quint64 sequence)
{
    QPointer<QTcpSocket> guard(socket);
    const bool head = request.method == "HEAD";
    const bool close = request.header("connection").compare("close", Qt::CaseInsensitive) == 0;
    HttpResponse response;
    try {
        response = co_await handler(std::move(request));
    } catch (const std::exception &error) {
        response = internalError(QString::fromUtf8(error.what()));
    } catch (...) {
        response = internalError(QStringLiteral("unexpected failure"));
    }
    if (!guard)
        co_return;
    deliver(guard, sequence, serializeResponse(response, head, close), close);
}

} // namespace korvan::gateway
