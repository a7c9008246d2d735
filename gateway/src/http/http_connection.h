#pragma once

#include "http/connection_limiter.h"
#include "http/http_request_parser.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class QTcpSocket;

namespace korvan::gateway {

// One client connection: reads requests under the limits, hands each to the server's handler as soon as it
// is complete (several may run at once when the client pipelines), writes the answers back in the order the
// requests came in, and closes the socket of a client that is slow, idle or malformed.
class HttpConnection final : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

    // Takes ownership of the connected socket; deletes itself once the socket is closed.
    HttpConnection(QTcpSocket *socket, const HttpLimits &limits, Handler handler,
                   std::shared_ptr<ConnectionLimiter::Ticket> ticket, QObject *parent);
    ~HttpConnection() override;

private:
    enum class Wait { Nothing, Idle, Head, Body, Send, Linger };

    void readRequests();
    void serve(HttpRequest request, quint64 sequence, bool closeAfter);
    void deliver(quint64 sequence, QByteArray bytes, bool closeAfter);
    void refuse(const HttpParseFailure &failure);
    void finish();
    void shutdownWrites();
    void armTimer();
    void wait(Wait what, int ms);
    [[nodiscard]] bool answersOwed() const { return m_next != m_issued; }

    QTcpSocket *m_socket;
    HttpLimits m_limits;
    Handler m_handler;
    std::shared_ptr<ConnectionLimiter::Ticket> m_ticket;
    HttpRequestParser m_parser;
    QByteArray m_buffer;
    QTimer m_timer;
    Wait m_waiting = Wait::Nothing;
    bool m_reading = false;
    bool m_finishing = false; // no more requests are read: a final answer is queued or sent
    quint64 m_issued = 0;
    quint64 m_next = 0;
    std::map<quint64, std::pair<QByteArray, bool>> m_ready; // serialised answer, close after it
};

// A socket for a descriptor accepted elsewhere, with Nagle's delay off so small answers leave at once;
// nothing (and the descriptor closed) when Qt cannot take it.
[[nodiscard]] QTcpSocket *socketFromDescriptor(qintptr descriptor, QObject *parent);

} // namespace korvan::gateway
