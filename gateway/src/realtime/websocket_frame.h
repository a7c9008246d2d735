#pragma once

#include "realtime/phoenix_codec.h"

#include <QByteArray>

namespace korvan::gateway::realtime {

// The message as one final websocket frame from the server (unmasked, RFC 6455 section 5.2), ready to be
// written to the connection as it is.
[[nodiscard]] QByteArray serverWebSocketFrame(const WireFrame &frame);

} // namespace korvan::gateway::realtime
