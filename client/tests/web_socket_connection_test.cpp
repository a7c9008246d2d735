/*
 * Tests WebSocketConnection against a server that writes its handshake and frames byte by byte, so
 * that it can send both correct and broken ones. In most tests a Heard is attached before the
 * connection opens, HandServer takes the upgrade request and answers it, and both sides then
 * exchange frames. HandServer gathers what the client sends in one buffer, from which request()
 * and nextFrame() each take their part off the front, so they must be called in the order the
 * client sent. Both ends run on one thread, and waitUntil lets them progress.
 */
#include "run_task.h"
#include "self_signed_tls.h"
#include "web_socket_connection.h"

#include <QCryptographicHash>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace supabase;
using korvan::testing::waitUntil;
using websocket::Opcode;

namespace {

// Computes the accept value RFC 6455 asks of a server: the client's key followed by a fixed GUID,
// hashed with SHA-1 and written in base64. The 19 is the length of "Sec-WebSocket-Key: ", so the
// key runs from there to the end of its line. The request must contain that header, spelled this
// way.
QByteArray acceptFor(const QByteArray &request)
{
    const qsizetype at = request.indexOf("Sec-WebSocket-Key: ") + 19;
    const QByteArray key = request.mid(at, request.indexOf("\r\n", at) - at);
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

// Builds an unmasked frame, as a server must send it. The caller gives the whole first byte, the
// final bit included, which allows fragments and forbidden bytes. Payloads must stay below 64 KiB,
// as the 64-bit length form is not written.
QByteArray serverFrame(quint8 firstByte, const QByteArray &payload)
{
    QByteArray frame(1, char(firstByte));
    if (payload.size() < 126) {
        frame.append(char(payload.size()));
    } else {
        // A length byte of 126 says that the real length follows in two bytes, high byte first:
        // 300 goes out as 126, 0x01, 0x2C.
        uchar length[2];
        qToBigEndian(quint16(payload.size()), length);
        frame.append(char(126)).append(reinterpret_cast<const char *>(length), 2);
    }
    return frame + payload;
}

// Sets the final bit, making a whole message of one frame: text, opcode 1, becomes 0x81. Which
// overload is called decides this, so passing quint8(opcode) instead of the opcode gives an
// unfinished fragment.
QByteArray serverFrame(Opcode opcode, const QByteArray &payload)
{
    return serverFrame(quint8(0x80 | quint8(opcode)), payload);
}

// A frame as the client sent it, with the mask already taken off the payload. The first byte is
// kept whole, so a test can check the final bit and the opcode together.
struct ClientFrame
{
    quint8 firstByte = 0;
    bool masked = false;
    QByteArray payload;
};

// A server written out by hand, byte for byte, so that it can also break the protocol; over TLS when given a
// configuration.
class HandServer
{
public:
    explicit HandServer(const std::optional<QSslConfiguration> &tls = std::nullopt)
        : m_server(tls ? std::make_unique<QSslServer>() : std::make_unique<QTcpServer>()), m_secure(tls.has_value())
    {
        // The cast holds because the same tls made the server a QSslServer above. The certificate
        // is set before listening, so that it is there for the first handshake.
        if (tls)
            static_cast<QSslServer &>(*m_server).setSslConfiguration(*tls);
        EXPECT_TRUE(m_server->listen(QHostAddress::LocalHost));
        // A TLS connection is handed over once its handshake is done, perhaps with the request already in.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] {
            m_peer = m_server->nextPendingConnection();
            QObject::connect(m_peer, &QIODevice::readyRead, m_peer, [this] { m_received += m_peer->readAll(); });
            // Bytes that came before the connection to readyRead was made would not be signalled
            // again, so they are fetched here.
            m_received += m_peer->readAll();
        });
    }

    [[nodiscard]] QUrl url() const
    {
        // To arg(), the %20 is place 20. Each call fills the lowest place left, so the two calls
        // take %1 and %2 and leave %20 as the escaped blank of the key. A third arg() would
        // overwrite it.
        return QUrl(QStringLiteral("%1://127.0.0.1:%2/realtime/v1/websocket?apikey=k%20y&vsn=1.0.0")
                        .arg(m_secure ? "wss" : "ws")
                        .arg(m_server->serverPort()));
    }
    // Over TLS this turns true only after a finished handshake, since the peer is set no earlier.
    [[nodiscard]] bool connected() const { return m_peer != nullptr; }
    [[nodiscard]] QByteArray request()
    {
        EXPECT_TRUE(waitUntil([this] { return m_received.contains("\r\n\r\n"); }));
        // The 4 takes in the blank line that ends the head. Only the head is removed, so frames
        // that came right behind it stay for nextFrame().
        const qsizetype end = m_received.indexOf("\r\n\r\n") + 4;
        const QByteArray head = m_received.left(end);
        m_received.remove(0, end);
        return head;
    }
    // Answers the opening as a web socket server does, followed by extra bytes in the same write.
    void open(const QByteArray &following = {})
    {
        // Takes the request out of the buffer, so a test calls either open() or request() for an
        // opening, not both.
        const QByteArray head = request();
        send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Accept: " +
             acceptFor(head) + "\r\n\r\n" + following);
    }
    void send(const QByteArray &bytes)
    {
        // Needs a connected peer, which a returned request() ensures.
        m_peer->write(bytes);
        m_peer->flush();
    }
    // The client's next frame, unmasked.
    [[nodiscard]] ClientFrame nextFrame()
    {
        // Two bytes of header, four of mask and at least two of payload make 8, so the shortest
        // frame this can read is a close with just its code. The 8 bytes also cover a two-byte
        // length.
        EXPECT_TRUE(waitUntil([this] { return m_received.size() >= 8; }));
        ClientFrame frame{quint8(m_received[0]), bool(m_received[1] & 0x80), {}};
        qsizetype length = m_received[1] & 0x7F; // the tests' frames are shorter than 64 KiB
        qsizetype head = 2;
        if (length == 126) {
            length = qFromBigEndian<quint16>(m_received.constData() + 2);
            head = 4;
        }
        // For a payload of 300 bytes head is 4, so the frame is complete at 4 + 4 + 300 = 308
        // bytes.
        EXPECT_TRUE(waitUntil([this, head, length] { return m_received.size() >= head + 4 + length; }));
        const QByteArray mask = m_received.mid(head, 4);
        frame.payload = m_received.mid(head + 4, length);
        // Each payload byte was XORed with one of the four mask bytes in turn; the same XOR takes
        // it off again.
        for (qsizetype i = 0; i < length; ++i)
            frame.payload[i] = char(frame.payload[i] ^ mask[i % 4]);
        // Removes exactly one frame, since the next may already be in the buffer behind it.
        m_received.remove(0, head + 4 + length);
        return frame;
    }
    // True as well when no peer has ever connected, so it says something only after a request was
    // received.
    [[nodiscard]] bool peerClosed() const { return !m_peer || m_peer->state() == QAbstractSocket::UnconnectedState; }

private:
    std::unique_ptr<QTcpServer> m_server;
    bool m_secure;
    // Owned by the server, which is its parent. A later connection would take its place here.
    QTcpSocket *m_peer = nullptr;
    QByteArray m_received;
};

// The first two bytes of a close payload are the code, high byte first: 0x03 0xF1 is 1009. A
// payload too short for a code gives 0, which is no valid close code.
quint16 closeCode(const ClientFrame &frame)
{
    return frame.payload.size() >= 2 ? qFromBigEndian<quint16>(frame.payload.constData()) : 0;
}

// What a connection reported.
struct Heard
{
    // Must be made before open(), or an early signal could be missed. The lambdas keep the address
    // of this object, so it must not be copied or moved.
    explicit Heard(WebSocketConnection &connection)
    {
        QObject::connect(&connection, &WebSocketConnection::opened, &connection, [this] { ++opened; });
        QObject::connect(&connection, &WebSocketConnection::closed, &connection, [this] { ++closed; });
        QObject::connect(&connection, &WebSocketConnection::textMessage, &connection,
                         [this](const QByteArray &text) { messages.append(text); });
    }
    int opened = 0;
    int closed = 0;
    QList<QByteArray> messages;
};

TEST(WebSocketConnection, OpensWithTheHandshakeAndCarriesTextBothWays)
{
    HandServer server;
    WebSocketConnection connection;
    Heard heard(connection);
    connection.open(server.url());
    const QByteArray request = server.request();
    // The query must go out still escaped; a decoded %20 would put a blank into the request line
    // and break it in two.
    EXPECT_TRUE(request.startsWith("GET /realtime/v1/websocket?apikey=k%20y&vsn=1.0.0 HTTP/1.1\r\n")) << request.data();
    for (const char *header : {"Upgrade: websocket\r\n", "Connection: Upgrade\r\n", "Sec-WebSocket-Version: 13\r\n"})
        EXPECT_TRUE(request.contains(header)) << header;
    EXPECT_TRUE(request.contains(QStringLiteral("Host: 127.0.0.1:%1\r\n").arg(server.url().port()).toLatin1()));

    // The server's first frame may come in the same packet as its answer, and a frame may come in pieces.
    server.send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
                "Sec-WebSocket-Accept: " +
                acceptFor(request) + "\r\n\r\n" + serverFrame(Opcode::text, "{\"a\":1}") +
                serverFrame(Opcode::text, "città").left(3));
    // The 3 bytes sent of the second frame are its two header bytes and the "c", so only the first
    // message can be complete by now.
    ASSERT_TRUE(waitUntil([&] { return heard.messages.size() == 1; }));
    EXPECT_EQ(heard.opened, 1);
    EXPECT_EQ(connection.state(), WebSocketConnection::State::open);
    // The remaining 5 bytes of the frame. The "à" takes two bytes in UTF-8, so the payload is 6
    // bytes long and the whole frame 8.
    server.send(serverFrame(Opcode::text, "città").mid(3));
    ASSERT_TRUE(waitUntil([&] { return heard.messages.size() == 2; }));
    EXPECT_EQ(heard.messages, (QList<QByteArray>{"{\"a\":1}", "città"}));

    // More than 125 bytes, so that the client has to use the two-byte length.
    const QByteArray longText(300, 'x');
    connection.sendText("hello");
    connection.sendText(longText);
    const ClientFrame hello = server.nextFrame();
    // 0x81 is the final bit with opcode 1, a whole text message in one frame.
    EXPECT_EQ(hello.firstByte, 0x81);
    EXPECT_TRUE(hello.masked);
    EXPECT_EQ(hello.payload, "hello");
    EXPECT_EQ(server.nextFrame().payload, longText);
}

TEST(WebSocketConnection, OpensOverTlsOnlyWithATrustedCertificate)
{
    const QSslConfiguration tls = korvan::testing::selfSignedLoopbackTls();
    if (tls.localCertificate().isNull())
        GTEST_SKIP() << "the openssl tool could not make a test certificate";
    {
        // The certificate is signed by itself and not yet among the trusted ones, so the client
        // must give up during the handshake.
        HandServer server(tls);
        WebSocketConnection connection;
        Heard heard(connection);
        connection.open(server.url());
        EXPECT_TRUE(waitUntil([&] { return heard.closed == 1; }));
        EXPECT_EQ(heard.opened, 0);
        EXPECT_FALSE(server.connected()) << "the handshake went on past an untrusted certificate";
    }
    // The default configuration belongs to the whole process, so it is kept and put back for the
    // tests that follow. The checks in between are EXPECT and not ASSERT, because an ASSERT that
    // fails returns at once and would skip the restoring.
    const QSslConfiguration trustedBefore = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = trustedBefore;
    trusting.addCaCertificate(tls.localCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    {
        HandServer server(tls);
        WebSocketConnection connection;
        Heard heard(connection);
        connection.open(server.url());
        server.open(serverFrame(Opcode::text, "sicuro"));
        EXPECT_TRUE(waitUntil([&] { return heard.messages == QList<QByteArray>{"sicuro"}; }));
        connection.sendText("anche qui");
        EXPECT_EQ(server.nextFrame().payload, "anche qui");
    }
    QSslConfiguration::setDefaultConfiguration(trustedBefore);
}

TEST(WebSocketConnection, JoinsFragmentsAndAnswersAPingBetweenThem)
{
    HandServer server;
    WebSocketConnection connection;
    Heard heard(connection);
    connection.open(server.url());
    // The first bytes are 0x01 for a text that goes on, 0x89 for the ping, 0x00 for a middle
    // fragment and 0x80 for the last. Control frames may come between fragments and must not
    // disturb the message being joined.
    server.open(serverFrame(quint8(Opcode::text), "hello ") + serverFrame(Opcode::ping, "beat") +
                serverFrame(quint8(Opcode::continuation), "wide ") +
                serverFrame(quint8(0x80 | quint8(Opcode::continuation)), "world"));
    ASSERT_TRUE(waitUntil([&] { return !heard.messages.isEmpty(); }));
    EXPECT_EQ(heard.messages, QList<QByteArray>{"hello wide world"});
    const ClientFrame pong = server.nextFrame();
    EXPECT_EQ(pong.firstByte, 0x80 | quint8(Opcode::pong));
    // A pong must carry back the payload of its ping.
    EXPECT_EQ(pong.payload, "beat");
}

TEST(WebSocketConnection, AnAnswerThatIsNoUpgradeEndsTheConnectionUnopened)
{
    // The second to fourth answers are each wrong in a single point, so that no other check can be
    // what refuses them. The last one never sends the blank line that ends a head.
    const struct
    {
        const char *name;
        QByteArray answer; // %1 stands for the right accept value
    } cases[] = {
        {"an ordinary answer", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"},
        {"a wrong accept value",
         "HTTP/1.1 101 Switching\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: AAAA\r\n\r\n"},
        {"no upgrade header", "HTTP/1.1 101 Switching\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: %1\r\n\r\n"},
        {"an extension not asked for",
         "HTTP/1.1 101 Switching\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: %1\r\nSec-WebSocket-Extensions: permessage-deflate\r\n\r\n"},
        {"a head without end", "HTTP/1.1 101 Switching\r\nX-Filler: " + QByteArray(20000, 'a')},
    };
    for (const auto &c : cases) {
        HandServer server;
        WebSocketConnection connection;
        Heard heard(connection);
        connection.open(server.url());
        // The accept value depends on the client's random key, so the request is read first and
        // the value put in place of %1. Answers without %1 go out unchanged.
        server.send(QByteArray(c.answer).replace("%1", acceptFor(server.request())));
        EXPECT_TRUE(waitUntil([&] { return heard.closed == 1; })) << c.name;
        EXPECT_EQ(heard.opened, 0) << c.name;
        EXPECT_EQ(connection.state(), WebSocketConnection::State::closed) << c.name;
    }
}

TEST(WebSocketConnection, AServerBreakingTheProtocolIsToldWhyAndHungUpOn)
{
    const struct
    {
        const char *name;
        QByteArray frame;
        quint16 code;
    } cases[] = {
        {"a masked frame", QByteArray("\x81\x81\x01\x02\x03\x04x", 7), 1002},
        {"a reserved bit", serverFrame(quint8(0xC1), "x"), 1002},
        {"an unknown opcode", serverFrame(quint8(0x83), "x"), 1002},
        {"a fragmented ping", serverFrame(quint8(Opcode::ping), "x"), 1002},
        {"a continuation of nothing", serverFrame(Opcode::continuation, "x"), 1002},
        {"a text that is no UTF-8", serverFrame(Opcode::text, "\xC3\x28"), 1007},
        {"a message above the limit", serverFrame(Opcode::text, QByteArray(200, 'x')), 1009},
    };
    // HandServer neither answers the close nor hangs up, so the client must end the connection by
    // itself.
    for (const auto &c : cases) {
        HandServer server;
        WebSocketConnection connection(WebSocketConnection::Limits{.maxMessageSize = 100}, nullptr);
        Heard heard(connection);
        connection.open(server.url());
        // The bad frame travels in the same write as the handshake answer, so it may be read in
        // the same turn in which the connection opens.
        server.open(c.frame);
        const ClientFrame close = server.nextFrame();
        EXPECT_EQ(close.firstByte, 0x80 | quint8(Opcode::close)) << c.name;
        EXPECT_EQ(closeCode(close), c.code) << c.name;
        EXPECT_TRUE(waitUntil([&] { return heard.closed == 1; })) << c.name;
        EXPECT_TRUE(heard.messages.isEmpty()) << c.name;
    }
}

TEST(WebSocketConnection, ClosesWithTheServerOrWithoutIt)
{
    {
        // The server closes: its code comes back, and the connection ends when the server hangs up.
        HandServer server;
        WebSocketConnection connection;
        Heard heard(connection);
        connection.open(server.url());
        // The payload is the code followed by the reason; tooBig is the 1009 looked for in the
        // echo.
        server.open(serverFrame(Opcode::close, websocket::closePayload(websocket::CloseCode::tooBig, "bye")));
        const ClientFrame echo = server.nextFrame();
        EXPECT_EQ(closeCode(echo), 1009);
        EXPECT_TRUE(waitUntil([&] { return heard.closed == 1; }));
        EXPECT_TRUE(waitUntil([&] { return server.peerClosed(); }));
    }
    {
        // This side closes and the server never answers: the connection ends after the closing bound.
        HandServer server;
        WebSocketConnection connection(WebSocketConnection::Limits{.closingTimeout = std::chrono::milliseconds(200)},
                                       nullptr);
        Heard heard(connection);
        connection.open(server.url());
        server.open();
        // Waits for the opening, so that close() starts a closing handshake and does not just
        // break off an opening.
        ASSERT_TRUE(waitUntil([&] { return heard.opened == 1; }));
        connection.close(websocket::CloseCode::normal, "fine");
        const ClientFrame close = server.nextFrame();
        EXPECT_EQ(closeCode(close), 1000);
        // The reason begins after the two bytes of the code.
        EXPECT_EQ(close.payload.mid(2), "fine");
        EXPECT_EQ(connection.state(), WebSocketConnection::State::closing);
        // Sending while closing is allowed to the caller; the connection must still end, and only
        // once.
        connection.sendText("too late");
        EXPECT_TRUE(waitUntil([&] { return heard.closed == 1; }));
        EXPECT_EQ(heard.closed, 1);
    }
}

TEST(WebSocketConnection, ARefusedOrSilentServerEndsTheConnectionOnce)
{
    {
        WebSocketConnection connection;
        Heard heard(connection);
        connection.open(QUrl(QStringLiteral("ws://127.0.0.1:1/")));
        EXPECT_TRUE(waitUntil([&] { return heard.closed == 1; }));
    }
    {
        HandServer server;
        // The server accepts the connection and reads the request, so neither a refusal nor a
        // broken connection ends this attempt, only the opening bound of 200 ms.
        WebSocketConnection connection(WebSocketConnection::Limits{.openingTimeout = std::chrono::milliseconds(200)},
                                       nullptr);
        Heard heard(connection);
        connection.open(server.url());
        (void)server.request();
        EXPECT_TRUE(waitUntil([&] { return heard.closed == 1; }));
        EXPECT_EQ(heard.opened, 0);
        // Closed, it may open again.
        connection.open(server.url());
        // The state changes within open() itself, before the event loop has run.
        EXPECT_EQ(connection.state(), WebSocketConnection::State::connecting);
    }
}

} // namespace
