#pragma once

#include "realtime/phoenix_codec.h"

namespace korvan::gateway::realtime {

// Protocol 2.0.0: text frames are JSON arrays [join_ref, ref, topic, event, payload]; user broadcasts travel as
// binary frames, kind 3 from the client and kind 4 from the server, whose header is one byte per length:
//   kind 3: [3, len join_ref, len ref, len topic, len event, len metadata, encoding] join_ref ref topic event
//           metadata payload
//   kind 4: [4, len topic, len event, len metadata, encoding] topic event metadata payload
// Encoding 1 means the payload is JSON text, 0 raw bytes.
class PhoenixCodecV2 final : public PhoenixCodec
{
public:
    [[nodiscard]] std::optional<PhoenixMessage> decode(const WireFrame &frame) const override;
    [[nodiscard]] std::optional<WireFrame> encode(const PhoenixMessage &message) const override;
};

} // namespace korvan::gateway::realtime
