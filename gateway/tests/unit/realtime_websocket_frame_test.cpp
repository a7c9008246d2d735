// The websocket frames the realtime service writes itself: one final, unmasked frame per message, its length in
// the shortest of the three forms, read back by the backend client's frame reader, which refuses what a server
// must not send.
#include "realtime/websocket_frame.h"

#include "web_socket_protocol.h"

#include <gtest/gtest.h>

#include <variant>

using namespace korvan::gateway::realtime;
using supabase::websocket::FrameReader;
using supabase::websocket::Message;
using supabase::websocket::Opcode;

namespace {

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
            SCOPED_TRACE(testing::Message() << c.length << (binary ? " binary" : " text"));
            EXPECT_EQ(frame.size() - c.length, c.headerSize);
            FrameReader reader(1 << 20);
            reader.append(frame);
            const auto read = reader.next();
            ASSERT_TRUE(std::holds_alternative<Message>(read)) << "not one whole, final, unmasked message";
            EXPECT_EQ(std::get<Message>(read).opcode, binary ? Opcode::binary : Opcode::text);
            EXPECT_EQ(std::get<Message>(read).payload, message.data);
        }
    }
}

} // namespace
