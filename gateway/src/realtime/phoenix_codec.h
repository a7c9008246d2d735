#pragma once

#include "realtime/phoenix_message.h"

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace korvan::gateway::realtime {

// One websocket message as it travels: text or binary.
struct WireFrame
{
    QByteArray data;
    bool binary = false;

    bool operator==(const WireFrame &) const = default;
};

// The wire form of one protocol version. The session logic only ever sees PhoenixMessage values; a codec turns
// frames into them and back.
class PhoenixCodec
{
public:
    virtual ~PhoenixCodec() = default;

    // Nothing when the frame is not a message of this version.
    [[nodiscard]] virtual std::optional<PhoenixMessage> decode(const WireFrame &frame) const = 0;
    // Nothing when this version has no way to carry the message (raw bytes over 1.0.0).
    [[nodiscard]] virtual std::optional<WireFrame> encode(const PhoenixMessage &message) const = 0;
};

// The codec of the `vsn` a client asked for at the upgrade (1.0.0 when it named none); null for a version this
// gateway does not speak.
[[nodiscard]] const PhoenixCodec *phoenixCodec(QStringView vsn);

} // namespace korvan::gateway::realtime
