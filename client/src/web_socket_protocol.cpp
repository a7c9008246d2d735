/*
 * Holds the byte-level client side of the web socket protocol and touches no socket itself. The
 * opening functions make a key, write the upgrade request and check the answer against that same
 * key. After that, clientFrame encodes what is sent, and FrameReader turns received bytes into
 * messages: its owner appends bytes and calls next until it returns nothing or a failure.
 * Fragments are joined inside the reader and come out as one message.
 */
#include "web_socket_protocol.h"

#include <QCryptographicHash>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace supabase::websocket {

namespace {

// Past this much already read, the buffer drops what it has handed on.
constexpr qsizetype kCompactAfter = 64 * 1024;

// The opcode is cast from four raw bits, so it can hold a value that no enumerator names; those
// fall through to false.
bool isKnown(Opcode opcode)
{
    switch (opcode) {
    case Opcode::continuation:
    case Opcode::text:
    case Opcode::binary:
    case Opcode::close:
    case Opcode::ping:
    case Opcode::pong:
        return true;
    }
    return false;
}

// Meant for whole messages: a stateless decoder also reports a character cut off at the end, which
// a single fragment may rightly contain.
bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens when its result becomes a string.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

// Sixteen random bytes, which base64 turns into 24 characters.
QByteArray newKey()
{
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    return QByteArray(reinterpret_cast<const char *>(random), sizeof random).toBase64();
}

QByteArray openingRequest(const QUrl &url, const QByteArray &key)
{
    QByteArray resource = url.path(QUrl::FullyEncoded).toLatin1();
    if (resource.isEmpty())
        resource = "/";
    if (url.hasQuery())
        resource += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // User name and password are left out of the Host header.
    const QByteArray host = url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1();
    return "GET " + resource + " HTTP/1.1\r\nHost: " + host +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
           "\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

bool acceptsOpening(const QByteArray &answerHead, const QByteArray &key)
{
    // Splitting at "\n" leaves a "\r" on each line, which the trimming below removes.
    const QList<QByteArray> lines = answerHead.split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    if (status.size() < 2 || !status.at(0).startsWith("HTTP/1.1") || status.at(1) != "101")
        return false;
    QHash<QByteArray, QByteArray> headers;
    // Starts after the status line. Names are stored in lower case because header names ignore
    // case; a line without a name before its colon is skipped.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    // The server proves that it understood the opening by hashing the key with the protocol's
    // fixed suffix. The raw digest is encoded, not its hex form.
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    // This header may list several tokens, as in "keep-alive, Upgrade".
    const QList<QByteArray> connection = headers.value("connection").split(',');
    const bool upgrades = headers.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0 &&
                          std::any_of(connection.begin(), connection.end(), [](const QByteArray &token) {
                              return token.trimmed().compare("upgrade", Qt::CaseInsensitive) == 0;
                          });
    // Neither an extension nor a subprotocol was asked for, so none may be chosen.
    return upgrades && headers.value("sec-websocket-accept") == accept &&
           headers.value("sec-websocket-extensions").isEmpty() && headers.value("sec-websocket-protocol").isEmpty();
}

// Writes one complete frame; messages are not split on sending. Client frames must be masked,
// hence the 0x80 in every length byte.
QByteArray clientFrame(Opcode opcode, const QByteArray &payload)
{
    const qsizetype size = payload.size();
    QByteArray frame;
    // 14 is the largest header: 2 bytes, 8 of extended length and 4 of mask.
    frame.reserve(size + 14);
    frame.append(char(0x80 | quint8(opcode)));
    uchar length[8];
    // Up to 125 the length fits in the second byte; 126 and 127 announce a length in 2 or 8
    // further bytes. A payload of 300 bytes gives 0xFE, 0x01, 0x2C.
    if (size < 126) {
        frame.append(char(0x80 | size));
    } else if (size <= 0xFFFF) {
        frame.append(char(0x80 | 126));
        qToBigEndian(quint16(size), length);
        frame.append(reinterpret_cast<const char *>(length), 2);
    } else {
        frame.append(char(0x80 | 127));
        qToBigEndian(quint64(size), length);
        frame.append(reinterpret_cast<const char *>(length), 8);
    }
    uchar mask[4];
    qToBigEndian(QRandomGenerator::global()->generate(), mask);
    frame.append(reinterpret_cast<const char *>(mask), 4);
    const qsizetype start = frame.size();
    frame.append(payload);
    char *data = frame.data() + start;
    // Masks the copy inside the frame, so the caller's payload stays unchanged.
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(data[i] ^ mask[i % 4]);
    return frame;
}

// A control frame carries at most 125 bytes, and the code takes 2, which leaves 123 for the
// reason. Code 1000 is written as 0x03 0xE8.
QByteArray closePayload(CloseCode code, const QByteArray &reason)
{
    uchar bytes[2];
    qToBigEndian(quint16(code), bytes);
    return QByteArray(reinterpret_cast<const char *>(bytes), 2) + reason.left(123);
}

// Returns an empty result when more bytes are needed, and then consumes nothing of the unfinished
// frame, so the next call parses its header afresh.
std::variant<std::monostate, Message, Failure> FrameReader::next()
{
    for (;;) {
        // Consumed bytes are dropped only when all are read or many have gathered, which avoids
        // shifting the buffer after every small frame.
        if (m_read > kCompactAfter || m_read == m_buffer.size()) {
            m_buffer.remove(0, m_read);
            m_read = 0;
        }
        const qsizetype available = m_buffer.size() - m_read;
        if (available < 2)
            return {};
        const auto *head = reinterpret_cast<const uchar *>(m_buffer.constData() + m_read);
        const bool final = head[0] & 0x80;
        const auto opcode = Opcode(head[0] & 0x0F);
        // No extension was agreed, and a server never masks what it sends.
        if ((head[0] & 0x70) || (head[1] & 0x80) || !isKnown(opcode))
            return Failure{CloseCode::protocolError};
        quint64 length = head[1] & 0x7F;
        qsizetype headSize = 2;
        if (length == 126) {
            headSize = 4;
            if (available < headSize)
                return {};
            length = qFromBigEndian<quint16>(head + 2);
        } else if (length == 127) {
            headSize = 10;
            if (available < headSize)
                return {};
            length = qFromBigEndian<quint64>(head + 2);
        }
        const bool control = quint8(opcode) & 0x8;
        // Control frames must be whole and short, since they may arrive between the fragments of a
        // message.
        if (control && (!final || length > 125))
            return Failure{CloseCode::protocolError};
        // Refused on its announced length, before its bytes are held.
        const qsizetype joined = m_fragmented && !control ? m_fragmented->payload.size() : 0;
        // Compared by subtraction because a 64-bit announced length could overflow a sum. With a
        // 16 MiB limit and 10 MiB already joined, a further frame of 7 MiB is refused. It also
        // makes the later casts to qsizetype fit.
        if (length > quint64(m_maxMessageSize - joined))
            return Failure{CloseCode::tooBig};
        if (quint64(available - headSize) < length)
            return {};
        QByteArray payload = m_buffer.mid(m_read + headSize, qsizetype(length));
        m_read += headSize + qsizetype(length);
        // Handed on at once; a message still being joined stays untouched.
        if (control)
            return Message{opcode, std::move(payload)};
        // A continuation needs a message in progress, and a new text or binary frame needs none;
        // either mismatch breaks the protocol.
        if ((opcode == Opcode::continuation) != m_fragmented.has_value())
            return Failure{CloseCode::protocolError};
        if (m_fragmented)
            m_fragmented->payload.append(payload);
        else
            m_fragmented = Message{opcode, std::move(payload)};
        if (!final)
            continue;
        // The opcode is the first fragment's, as continuations carry none of their own. Clearing
        // the slot lets the next message begin.
        Message whole = std::move(*m_fragmented);
        m_fragmented.reset();
        if (whole.opcode == Opcode::text && !isUtf8(whole.payload))
            return Failure{CloseCode::invalidPayload};
        return whole;
    }
}

} // namespace supabase::websocket
