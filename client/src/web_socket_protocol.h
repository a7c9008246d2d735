#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>
#include <variant>

namespace supabase::websocket {

enum class Opcode : quint8 { continuation = 0x0, text = 0x1, binary = 0x2, close = 0x8, ping = 0x9, pong = 0xA };

// Close codes this side sends.
enum class CloseCode : quint16 {
    normal = 1000,
    protocolError = 1002,
    invalidPayload = 1007,
    tooBig = 1009,
};

// The opening handshake: a fresh key, the request that carries it and the check of the server's answer (its
// status line and headers, without the blank line that ends them).
[[nodiscard]] QByteArray newKey();
[[nodiscard]] QByteArray openingRequest(const QUrl &url, const QByteArray &key);
[[nodiscard]] bool acceptsOpening(const QByteArray &answerHead, const QByteArray &key);

// A client's frame: always final (this side never fragments) and masked with a fresh key, as a client must.
[[nodiscard]] QByteArray clientFrame(Opcode opcode, const QByteArray &payload);
[[nodiscard]] QByteArray closePayload(CloseCode code, const QByteArray &reason = {});

// A whole message or control frame from the server.
struct Message
{
    Opcode opcode = Opcode::text; // text, binary, close, ping or pong
    QByteArray payload;
};

// Why the server's bytes cannot be read on; the connection ends with this code.
struct Failure
{
    CloseCode code;
};

// Reads the server's frames from the bytes as they arrive: joins fragmented messages, hands control frames on as
// they come (they may sit between the fragments of a message) and refuses what a server must not send.
class FrameReader
{
public:
    explicit FrameReader(qsizetype maxMessageSize) : m_maxMessageSize(maxMessageSize) {}

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // The next message, nothing while it has not arrived whole, or the failure that ends the connection.
    [[nodiscard]] std::variant<std::monostate, Message, Failure> next();

private:
    qsizetype m_maxMessageSize;
    QByteArray m_buffer;
    qsizetype m_read = 0; // bytes of m_buffer already taken
    std::optional<Message> m_fragmented;
};

} // namespace supabase::websocket
