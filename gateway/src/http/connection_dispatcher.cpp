#include "http/connection_dispatcher.h"

#include "http/http_connection.h"
#include "http/http_request_parser.h"
#include "http/http_server.h"

#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <cerrno>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvan::gateway {

namespace {

// While a head is incomplete its bytes stay in the kernel and keep the descriptor readable, so it is looked
// at again after this pause instead of on every turn of the event loop.
constexpr int kPeekPauseMs = 5;

// A GET whose head asks to upgrade to a websocket; whatever its path, the realtime hub answers it (and
// refuses a path of its own).
bool asksForWebSocket(QByteArrayView head)
{
    if (!head.startsWith("GET "))
        return false;
    const QByteArray lower = head.toByteArray().toLower();
    const qsizetype upgrade = lower.indexOf("\r\nupgrade:");
    if (upgrade < 0)
        return false;
    const qsizetype end = lower.indexOf("\r\n", upgrade + 2);
    return QByteArrayView(lower).sliced(upgrade, end - upgrade).contains("websocket");
}

// Looks at the first request head of a new connection without taking it, to see where the connection goes.
// A client that sends no whole head within the header time-out, or hangs up, is closed here.
class FirstRequestPeek final : public QObject
{
public:
    enum class Route { Closed, Realtime, Http };
    // With the route, the bytes of the head as they wait unread, blank lines before it included.
    using Done = std::function<void(Route, const QByteArray &head)>;

    FirstRequestPeek(qintptr descriptor, const HttpLimits &limits, Done done, QObject *parent)
        : QObject(parent),
          m_descriptor(descriptor),
          m_maxBytes(limits.maxHeaderBytes),
          m_notifier(descriptor, QSocketNotifier::Read, this),
          m_done(std::move(done))
    {
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] { finish(Route::Closed); });
        m_deadline.start(limits.headerTimeoutMs);
        m_pause.setSingleShot(true);
        m_pause.setInterval(kPeekPauseMs);
        connect(&m_pause, &QTimer::timeout, this, [this] { m_notifier.setEnabled(true); });
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { look(); });
    }

private:
    void look()
    {
        QByteArray bytes(m_maxBytes, Qt::Uninitialized);
        const ssize_t got = ::recv(int(m_descriptor), bytes.data(), size_t(bytes.size()), MSG_PEEK | MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (got <= 0) {
            finish(Route::Closed);
            return;
        }
        bytes.truncate(got);
        qsizetype start = 0;
        while (bytes.sliced(start).startsWith("\r\n"))
            start += 2;
        const QByteArrayView text = QByteArrayView(bytes).sliced(start);
        const qsizetype end = text.indexOf("\r\n\r\n");
        // A line ending in a lone CR or LF goes to a serving thread's parser, which refuses it at once: a client
        // that writes such lines may never send the end of a head, and the websocket server reads them its own way.
        if (bareLineBreak(end < 0 ? text : text.first(end + 4)) >= 0) {
            finish(Route::Http);
            return;
        }
        if (end >= 0) {
            finish(asksForWebSocket(text.first(end + 2)) ? Route::Realtime : Route::Http, bytes.first(start + end + 4));
            return;
        }
        if (peerHungUp()) {
            finish(Route::Closed);
            return;
        }
        if (got >= m_maxBytes) {
            // A serving thread's parser answers an oversized head; the websocket server would just drop it.
            finish(Route::Http);
            return;
        }
        m_notifier.setEnabled(false);
        m_pause.start();
    }

    // A client gone after half a head: its unread bytes hide the end of the stream from recv.
    [[nodiscard]] bool peerHungUp() const
    {
        pollfd watched{int(m_descriptor), POLLRDHUP, 0};
        return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }

    void finish(Route route, const QByteArray &head = {})
    {
        m_notifier.setEnabled(false);
        m_pause.stop();
        m_deadline.stop();
        if (route == Route::Closed)
            ::close(int(m_descriptor));
        m_done(route, head);
        deleteLater();
    }

    qintptr m_descriptor;
    qsizetype m_maxBytes;
    QSocketNotifier m_notifier;
    QTimer m_deadline;
    QTimer m_pause;
    Done m_done;
};

QHostAddress peerAddress(qintptr descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&address));
}

constexpr qint64 kWebSocketFrameHeadroom = 64 * 1024;

// Answers a connection before it is served anywhere, then closes it. What was peeked at is taken first: a socket
// closed with unread bytes is reset, and the reset can overtake the answer.
void answerAndClose(qintptr descriptor, qsizetype peeked, const HttpResponse &response)
{
    if (peeked > 0) {
        QByteArray taken(peeked, Qt::Uninitialized);
        [[maybe_unused]] const ssize_t read = ::recv(int(descriptor), taken.data(), size_t(peeked), MSG_DONTWAIT);
    }
    const QByteArray answer = serializeResponse(response, false, true);
    [[maybe_unused]] const ssize_t sent =
        ::send(int(descriptor), answer.constData(), size_t(answer.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(int(descriptor), SHUT_WR);
    ::close(int(descriptor));
}

// The request target of a head's first line: path and query as sent.
QByteArrayView requestTarget(QByteArrayView head)
{
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArrayView line = head.first(lineEnd < 0 ? head.size() : lineEnd).trimmed();
    const qsizetype from = line.indexOf(' ');
    const qsizetype to = line.lastIndexOf(' ');
    if (from < 0 || to <= from)
        return {};
    return line.sliced(from + 1, to - from - 1);
}

} // namespace

ConnectionDispatcher::ConnectionDispatcher(const HttpLimits &limits, QObject *parent)
    : QTcpServer(parent),
      m_limits(limits),
      m_limiter(limits.maxConnectionsPerAddress),
      m_webSockets(QStringLiteral("korvan-gateway"), QWebSocketServer::NonSecureMode)
{
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, [this] {
        while (m_webSockets.hasPendingConnections()) {
            QWebSocket *socket = m_webSockets.nextPendingConnection();
            socket->setMaxAllowedIncomingMessageSize(quint64(m_limits.maxWebSocketMessageBytes));
            socket->setMaxAllowedIncomingFrameSize(quint64(m_limits.maxWebSocketMessageBytes));
            QTcpSocket *connection = takeUpgradedConnection(*socket);
            if (!connection) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            Q_EMIT webSocketOpened(socket, connection);
        }
    });
}

void ConnectionDispatcher::addWorker(HttpServer *server)
{
    m_workers.append(server);
}

void ConnectionDispatcher::incomingConnection(qintptr descriptor)
{
    std::shared_ptr<ConnectionLimiter::Ticket> ticket = m_limiter.admit(peerAddress(descriptor));
    if (!ticket) {
        answerAndClose(
            descriptor, 0,
            HttpResponse::json(429, QByteArrayLiteral(R"({"message":"too many connections from address"})")));
        return;
    }
    new FirstRequestPeek(
        descriptor, m_limits,
        [this, descriptor, ticket](FirstRequestPeek::Route route, const QByteArray &head) {
            if (route != FirstRequestPeek::Route::Closed)
                dispatch(descriptor, ticket, route == FirstRequestPeek::Route::Realtime, head);
        },
        this);
}

void ConnectionDispatcher::setUpgradeCheck(UpgradeCheck check)
{
    m_upgradeCheck = std::move(check);
}

void ConnectionDispatcher::dispatch(qintptr descriptor, std::shared_ptr<ConnectionLimiter::Ticket> ticket,
                                    bool realtime, const QByteArray &head)
{
    if (realtime && m_upgradeCheck) {
        // Refused here with an HTTP status, before the websocket server would have accepted the handshake.
        if (const std::optional<HttpResponse> refusal = m_upgradeCheck(requestTarget(head))) {
            answerAndClose(descriptor, head.size(), *refusal);
            return;
        }
    }
    if (realtime) {
        openWebSocket(descriptor, std::move(ticket));
        return;
    }
    Q_ASSERT(!m_workers.isEmpty());
    QPointer<HttpServer> worker = m_workers.at(m_nextWorker++ % m_workers.size());
    QMetaObject::invokeMethod(
        worker, [worker, descriptor, ticket] { worker->serveDescriptor(descriptor, ticket); }, Qt::QueuedConnection);
}

void ConnectionDispatcher::openWebSocket(qintptr descriptor, std::shared_ptr<ConnectionLimiter::Ticket> ticket)
{
    QTcpSocket *socket = socketFromDescriptor(descriptor, this);
    if (!socket)
        return;
    // The websocket server deletes the socket once it disconnects, upgraded or not; the ticket goes with it.
    connect(socket, &QObject::destroyed, this, [ticket] {});
    // A client that streams faster than the loop reads must not grow the socket's buffer past one
    // allowed frame: the frame's header is refused long before that.
    socket->setReadBufferSize(m_limits.maxWebSocketMessageBytes + kWebSocketFrameHeadroom);
    m_upgrading.removeAll(nullptr); // those whose handshake failed
    m_upgrading.append(socket);
    m_webSockets.handleConnection(socket);
}

QTcpSocket *ConnectionDispatcher::takeUpgradedConnection(const QWebSocket &socket)
{
    // The websocket reads and writes the connection it was upgraded from, so both name the same peer.
    for (qsizetype i = 0; i < m_upgrading.size(); ++i) {
        QTcpSocket *connection = m_upgrading.at(i);
        if (connection && connection->peerPort() == socket.peerPort() &&
            connection->peerAddress() == socket.peerAddress()) {
            m_upgrading.removeAt(i);
            return connection;
        }
    }
    return nullptr;
}

} // namespace korvan::gateway
