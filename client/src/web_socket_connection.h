#pragma once

#include "web_socket_protocol.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class QAbstractSocket;

namespace supabase {

// A client web socket over a plain socket for ws:// and a TLS one for wss://. Qt's own web socket sets up the
// TLS backend (OpenSSL, its ciphers and certificates) the moment it is made, even for a plain connection; this
// one leaves TLS unloaded until a secure connection needs it.
class WebSocketConnection final : public QObject
{
    Q_OBJECT
public:
    enum class State { closed, connecting, open, closing };

    struct Limits
    {
        qsizetype maxMessageSize = 16 * 1024 * 1024;
        // From the connection's start to the server's answer to the handshake.
        std::chrono::milliseconds openingTimeout{10000};
        // From this side's close to the server's, after which the connection is dropped.
        std::chrono::milliseconds closingTimeout{2000};
    };

    explicit WebSocketConnection(QObject *parent = nullptr) : WebSocketConnection(Limits(), parent) {}
    WebSocketConnection(Limits limits, QObject *parent);
    ~WebSocketConnection() override;

    [[nodiscard]] State state() const { return m_state; }
    // Connects and sends the opening handshake; only from closed.
    void open(const QUrl &url);
    // Sent only while open.
    void sendText(const QByteArray &utf8);
    // Starts the closing handshake; a connection still opening is dropped at once.
    void close(websocket::CloseCode code = websocket::CloseCode::normal, const QByteArray &reason = {});
    // Drops the connection at once; every end of a connection comes through here.
    void abort();

Q_SIGNALS:
    void opened();
    // Once for every connection started, whether it opened or not.
    void closed();
    void textMessage(const QByteArray &utf8);

private:
    void onReadyRead();
    void readOpening(const QByteArray &bytes);
    void readMessages();
    void answerClose(const QByteArray &payload);
    void closeWith(const QByteArray &payload);

    Limits m_limits;
    State m_state = State::closed;
    QAbstractSocket *m_socket = nullptr;
    QTimer m_timer; // the opening's and the closing's bound
    QByteArray m_key;
    QByteArray m_answer; // the server's answer to the opening, until its head is whole
    std::optional<websocket::FrameReader> m_reader;
};

} // namespace supabase
