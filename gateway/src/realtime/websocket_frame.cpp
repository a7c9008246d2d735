/*
 * Builds a websocket frame in one buffer: a byte with the final bit and the text or binary opcode,
 * the payload length in its shortest form, then the payload unchanged.
 */
#include "realtime/websocket_frame.h"

#include <QtEndian>

namespace korvan::gateway::realtime {

QByteArray serverWebSocketFrame(const WireFrame &frame)
{
    constexpr char kFinal = char(0x80);
    constexpr char kText = 0x1;
    constexpr char kBinary = 0x2;
    const quint64 length = quint64(frame.data.size());
    QByteArray bytes;
    // Ten bytes is the longest header: two fixed, eight of extended length.
    bytes.reserve(frame.data.size() + 10);
    bytes.append(char(kFinal | (frame.binary ? kBinary : kText)));
    if (length < 126) {
        bytes.append(char(length));
    } else if (length <= 0xFFFF) {
        // A 200-byte payload is written as 126, 0x00, 0xC8.
        bytes.append(char(126));
        char extended[2];
        qToBigEndian(quint16(length), extended);
        bytes.append(extended, 2);
    } else {
        bytes.append(char(127));
        char extended[8];
        qToBigEndian(length, extended);
        bytes.append(extended, 8);
    }
    bytes.append(frame.data);
    return bytes;
}

} // namespace korvan::gateway::realtime
