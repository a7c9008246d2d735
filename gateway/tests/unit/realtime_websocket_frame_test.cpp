// The websocket frames the realtime service writes itself: one final, unmasked frame per message, its length in
// the shortest of the three forms, read back here as a client reads it.
#include "realtime/websocket_frame.h"

#include <gtest/gtest.h>

using namespace korvan::gateway::realtime;

namespace {

struct Header
{
    int opcode;
    bool final;
    bool masked;
    quint64 length;
    qsizetype size; // bytes before the payload
};

Header readHeader(const QByteArray &frame)
{
    const auto byte = [&frame](qsizetype at) { return quint64(quint8(frame.at(at))); };
    Header header{int(byte(0) & 0x0F), (byte(0) & 0x80) != 0, (byte(1) & 0x80) != 0, byte(1) & 0x7F, 2};
    if (header.length == 126) {
        header.length = byte(2) << 8 | byte(3);
        header.size = 4;
    } else if (header.length == 127) {
        header.length = 0;
        for (qsizetype i = 2; i < 10; ++i)
            header.length = header.length << 8 | byte(i);
        header.size = 10;
    }
    return header;
}

TEST(RealtimeWebSocketFrame, EachLengthTakesItsShortestFormAndThePayloadFollowsWhole)
{
    const struct
    {
        qsizetype length;
        qsizetype headerSize;
    } cases[] = {{0, 2}, {125, 2}, {126, 4}, {65535, 4}, {65536, 10}, {70000, 10}};
    for (const auto &c : cases) {
        for (const bool binary : {false, true}) {
            const WireFrame message{QByteArray(c.length, 'x'), binary};
            const QByteArray frame = serverWebSocketFrame(message);
            const Header header = readHeader(frame);
            SCOPED_TRACE(testing::Message() << c.length << (binary ? " binary" : " text"));
            EXPECT_EQ(header.opcode, binary ? 2 : 1);
            EXPECT_TRUE(header.final);
            EXPECT_FALSE(header.masked);
            EXPECT_EQ(header.length, quint64(c.length));
            EXPECT_EQ(header.size, c.headerSize);
            EXPECT_EQ(frame.sliced(header.size), message.data);
        }
    }
}

} // namespace
