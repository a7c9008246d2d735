#include "http/http_connection.h"

#include "http/http_server.h"
#include "http/socket_send.h"

#include <QJsonObject>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace korvan::gateway {

namespace {

// Requests of one connection handled at once; a client pipelining more waits until answers have left, and
// meanwhile the socket's bounded read buffer pushes back on it.
constexpr int kMaxAnswersOwed = 16;
constexpr qint64 kSocketReadBuffer = 256 * 1024;
// Answers written but not yet taken by the client; past this, its next requests wait until it reads.
constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
// After the last answer the client gets this long to stop sending before the socket is dropped, so that
// what it still sends does not reset the connection before it has read the answer.
constexpr int kLingerMs = 2000;

QCoro::Task<> runHandler(QPointer<HttpConnection> connection, HttpConnection::Handler handler, HttpRequest request,
                         std::function<void(QByteArray)> deliver, bool closeAfter)
{
    const bool head = request.method == "HEAD";
    const HttpResponse response = co_await handler(std::move(request));
    if (connection)
        deliver(serializeResponse(response, head, closeAfter));
}

} // namespace

QTcpSocket *socketFromDescriptor(qintptr descriptor, QObject *parent)
{
    auto *socket = new QTcpSocket(parent);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        delete socket;
        return nullptr;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return socket;
}

HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, Handler handler,
                               std::shared_ptr<ConnectionLimiter::Ticket> ticket, QObject *parent)
    : QObject(parent),
      m_socket(socket),
      m_limits(limits),
      m_handler(std::move(handler)),
      m_ticket(std::move(ticket)),
      m_parser(limits)
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketReadBuffer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_socket->abort(); });
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_finishing) {
            if (!answersOwed() && m_waiting != Wait::Linger && m_socket->bytesToWrite() == 0)
                shutdownWrites();
        } else if (!m_reading && (m_socket->bytesAvailable() > 0 || !m_buffer.isEmpty())) {
            readRequests();
        } else {
            armTimer();
        }
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        deleteLater();
        return;
    }
    armTimer();
    readRequests();
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::readRequests()
{
    if (m_finishing) {
        // Whatever follows a refused request is not read as a request of its own.
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    // An answer ready at once is delivered from inside this loop; the loop, not a nested call, reads on.
    const QScopedValueRollback reading(m_reading, true);
    while (m_issued - m_next < kMaxAnswersOwed && m_socket->bytesToWrite() < kMaxUnsentBytes) {
        // Asking for no more than is there: read(n) allocates n bytes whatever arrived.
        m_buffer += m_socket->read(qMin(m_socket->bytesAvailable(), kSocketReadBuffer));
        const HttpRequestParser::Status status = m_parser.feed(m_buffer);
        // An interim answer would land among earlier answers still owed; the client then just sends anyway.
        if (m_parser.takeContinueRequest() && !answersOwed())
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        if (status == HttpRequestParser::Status::Failed) {
            refuse(m_parser.failure());
            break;
        }
        if (status == HttpRequestParser::Status::NeedMore) {
            if (m_socket->bytesAvailable() > 0)
                continue;
            break;
        }
        // Each request starts the client's deadlines afresh, even one answered before the loop ends.
        wait(Wait::Nothing, 0);
        HttpRequest request = m_parser.takeRequest();
        request.remote = m_socket->peerAddress();
        const bool closeAfter = m_parser.closeAfterAnswer();
        m_finishing = closeAfter;
        serve(std::move(request), m_issued++, closeAfter);
        if (m_finishing)
            break;
    }
    armTimer();
}

void HttpConnection::serve(HttpRequest request, quint64 sequence, bool closeAfter)
{
    // A client gone before its answer: the database work done for it is cancelled rather than finished.
    connect(m_socket, &QAbstractSocket::disconnected, request.hangUp.get(), &StopSignal::raise);
    QPointer<HttpConnection> self(this);
    runHandler(
        self, m_handler, std::move(request),
        [self, sequence, closeAfter](QByteArray bytes) { self->deliver(sequence, std::move(bytes), closeAfter); },
        closeAfter);
}

void HttpConnection::refuse(const HttpParseFailure &failure)
{
    m_finishing = true;
    const HttpResponse answer =
        HttpResponse::json(failure.status, QJsonDocument(QJsonObject{{"message", QString::fromUtf8(failure.message)}}));
    deliver(m_issued++, serializeResponse(answer, false, true), true);
}

void HttpConnection::deliver(quint64 sequence, QByteArray bytes, bool closeAfter)
{
    if (sequence < m_next)
        return; // owed on a connection that has already closed after an earlier answer
    m_ready.emplace(sequence, std::make_pair(std::move(bytes), closeAfter));
    while (!m_ready.empty() && m_ready.begin()->first == m_next) {
        auto [answer, last] = std::move(m_ready.begin()->second);
        m_ready.erase(m_ready.begin());
        ++m_next;
        sendNowOrQueue(*m_socket, answer);
        if (last) {
            finish();
            return;
        }
    }
    // Answers have left: requests held back by the cap on owed answers may now be read.
    if (m_reading)
        return;
    if (m_socket->bytesAvailable() > 0 || !m_buffer.isEmpty())
        readRequests();
    else
        armTimer();
}

void HttpConnection::finish()
{
    m_finishing = true;
    m_ready.clear();
    m_next = m_issued;
    m_timer.stop();
    m_waiting = Wait::Nothing;
    if (m_socket->bytesToWrite() == 0)
        shutdownWrites();
}

void HttpConnection::shutdownWrites()
{
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    wait(Wait::Linger, kLingerMs);
    m_socket->skip(m_socket->bytesAvailable());
}

void HttpConnection::armTimer()
{
    if (m_finishing)
        return;
    // A client that does not take its answers gets as long as it would have to send a body.
    if (m_socket->bytesToWrite() >= kMaxUnsentBytes)
        wait(Wait::Send, m_limits.bodyTimeoutMs);
    else if (m_issued - m_next >= kMaxAnswersOwed)
        wait(Wait::Nothing, 0);
    else if (m_parser.inBody())
        wait(Wait::Body, m_limits.bodyTimeoutMs);
    else if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0)
        wait(Wait::Head, m_limits.headerTimeoutMs);
    else if (!answersOwed())
        wait(Wait::Idle, m_limits.idleTimeoutMs);
    else
        wait(Wait::Nothing, 0);
}

void HttpConnection::wait(Wait what, int ms)
{
    // A deadline runs from the moment its phase began; more bytes of the same phase do not push it back.
    if (what == m_waiting)
        return;
    m_waiting = what;
    if (what == Wait::Nothing)
        m_timer.stop();
    else
        m_timer.start(ms);
}

} // namespace korvan::gateway
