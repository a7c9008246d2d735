#pragma once

#include "realtime/phoenix_codec.h"

namespace korvan::gateway::realtime {

// Protocol 1.0.0: every frame is a text JSON object {topic, event, payload, ref, join_ref}; the server's frames
// carry no join_ref.
class PhoenixCodecV1 final : public PhoenixCodec
{
public:
    [[nodiscard]] std::optional<PhoenixMessage> decode(const WireFrame &frame) const override;
    [[nodiscard]] std::optional<WireFrame> encode(const PhoenixMessage &message) const override;
};

} // namespace korvan::gateway::realtime
