#include "web_socket_connection.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

namespace supabase {

using websocket::CloseCode;
using websocket::Opcode;

namespace {

// An answer to the opening whose head grows past this is no web socket server's.
constexpr qsizetype kMaxAnswerHead = 16 * 1024;

} // namespace

WebSocketConnection::WebSocketConnection(Limits limits, QObject *parent) : QObject(parent), m_limits(limits)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { abort(); });
}

WebSocketConnection::~WebSocketConnection()
{
    if (m_socket)
        m_socket->disconnect(this);
}

void WebSocketConnection::open(const QUrl &url)
{
    if (m_state != State::closed)
        return;
    const bool secure = url.scheme() == QLatin1String("wss");
    m_state = State::connecting;
    m_key = websocket::newKey();
    m_answer.clear();
    m_reader.reset();
    m_socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    const QByteArray request = websocket::openingRequest(url, m_key);
    const auto sendOpening = [this, request] { m_socket->write(request); };
    if (secure)
        connect(static_cast<QSslSocket *>(m_socket), &QSslSocket::encrypted, this, sendOpening);
    else
        connect(m_socket, &QAbstractSocket::connected, this, sendOpening);
    connect(m_socket, &QIODevice::readyRead, this, [this] { onReadyRead(); });
    // A refused connection, a TLS failure or a peer that hangs up: each ends in the socket's disconnection or
    // error, and both end the connection once.
    connect(m_socket, &QAbstractSocket::disconnected, this, [this] { abort(); });
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] { abort(); });
    m_timer.start(m_limits.openingTimeout);
    const quint16 port = quint16(url.port(secure ? 443 : 80));
    if (secure)
        static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(url.host(), port);
    else
        m_socket->connectToHost(url.host(), port);
}

void WebSocketConnection::sendText(const QByteArray &utf8)
{
    if (m_state == State::open)
        m_socket->write(websocket::clientFrame(Opcode::text, utf8));
}

void WebSocketConnection::close(CloseCode code, const QByteArray &reason)
{
    if (m_state == State::connecting)
        abort();
    else if (m_state == State::open)
        closeWith(websocket::closePayload(code, reason));
}

void WebSocketConnection::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    if (m_state == State::connecting) {
        readOpening(bytes);
    } else if (m_reader) {
        m_reader->append(bytes);
        readMessages();
    }
}

// The server's answer to the opening; what follows its head is the first of the server's frames.
void WebSocketConnection::readOpening(const QByteArray &bytes)
{
    m_answer.append(bytes);
    const qsizetype end = m_answer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_answer.size() > kMaxAnswerHead)
            abort();
        return;
    }
    if (!websocket::acceptsOpening(m_answer.left(end), m_key)) {
        abort();
        return;
    }
    m_timer.stop();
    m_state = State::open;
    m_reader.emplace(m_limits.maxMessageSize);
    m_reader->append(m_answer.mid(end + 4));
    m_answer.clear();
    const QPointer<WebSocketConnection> self(this);
    Q_EMIT opened();
    if (self && m_reader)
        readMessages();
}

void WebSocketConnection::readMessages()
{
    const QPointer<WebSocketConnection> self(this);
    while (self && m_reader && (m_state == State::open || m_state == State::closing)) {
        auto next = m_reader->next();
        if (std::holds_alternative<std::monostate>(next))
            return;
        if (const auto *failure = std::get_if<websocket::Failure>(&next)) {
            // The server broke the protocol: this side says why and hangs up without waiting for an answer.
            if (m_state == State::open)
                closeWith(websocket::closePayload(failure->code));
            m_socket->disconnectFromHost();
            return;
        }
        websocket::Message message = std::get<websocket::Message>(std::move(next));
        switch (message.opcode) {
        case Opcode::text:
            if (m_state == State::open)
                Q_EMIT textMessage(message.payload);
            break;
        case Opcode::ping:
            if (m_state == State::open)
                m_socket->write(websocket::clientFrame(Opcode::pong, message.payload));
            break;
        case Opcode::close:
            answerClose(message.payload);
            return;
        default:
            break; // pongs, and binary messages, which the realtime protocol spoken here never sends
        }
    }
}

void WebSocketConnection::answerClose(const QByteArray &payload)
{
    // The server's close is echoed with its code (not its reason) unless this side closed first; then the server
    // ends the TCP connection, which the disconnection reports.
    if (m_state == State::open)
        closeWith(payload.left(2));
    m_socket->disconnectFromHost();
}

void WebSocketConnection::closeWith(const QByteArray &payload)
{
    m_state = State::closing;
    m_socket->write(websocket::clientFrame(Opcode::close, payload));
    m_timer.start(m_limits.closingTimeout);
}

void WebSocketConnection::abort()
{
    if (m_state == State::closed)
        return;
    m_state = State::closed;
    m_timer.stop();
    m_reader.reset();
    m_answer.clear();
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    Q_EMIT closed();
}

} // namespace supabase
