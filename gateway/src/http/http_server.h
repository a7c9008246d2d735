#pragma once

#include "http/http_message.h"

#include <QAbstractHttpServer>
#include <QCoroTask>

#include <QHash>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWebSocket;

namespace korvan::gateway {

// The only place that touches the HTTP library: it turns its requests into HttpRequest values, hands them to
// the handler registered for the longest matching path prefix, and writes the handler's answer back once the
// coroutine finishes. A client that hangs up meanwhile simply gets nothing.
class HttpServer final : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

    explicit HttpServer(QObject *parent = nullptr);

    void route(const QString &prefix, Handler handler);
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }

Q_SIGNALS:
    // Ownership of the socket passes to the receiver.
    void webSocketOpened(QWebSocket *socket);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QString prefix;
        Handler handler;
    };

    // Answers on one connection leave in the order their requests came in, whatever order the handlers
    // finish in: a client that pipelines matches answers to requests by position.
    struct PendingAnswers {
        quint64 issued = 0;
        quint64 next = 0;
        std::map<quint64, std::pair<QByteArray, bool>> ready; // serialised answer, close after it
    };

    [[nodiscard]] const Route *routeFor(const QString &path) const;
    QCoro::Task<> serve(Handler handler, HttpRequest request, QTcpSocket *socket, quint64 sequence);
    [[nodiscard]] quint64 reserveAnswer(QTcpSocket *socket);
    void deliver(QTcpSocket *socket, quint64 sequence, QByteArray bytes, bool close);

    std::vector<Route> m_routes;
    QHash<QTcpSocket *, PendingAnswers> m_pending;
    qint64 m_maxBodyBytes = 64 * 1024 * 1024;
};

// Serialises a response to HTTP/1.1 bytes. HEAD answers keep Content-Length but drop the body.
[[nodiscard]] QByteArray serializeResponse(const HttpResponse &response, bool headRequest, bool closeConnection);

} // namespace korvan::gateway
