#pragma once

#include "common/gateway_config.h"

#include <QByteArray>
#include <QString>
#include <QTcpServer>

namespace korvan::gateway {

// Makes `server` listen on 127.0.0.1 at the configured port. Stacks started at the same moment pick the same
// free port before either binds it, so when the port is the stack's own (config.stackOwnsPort) and taken, the
// next ones are tried (never the database's), and the one bound goes into config (with SUPABASE_URL when it was
// the loopback address of the old port) and into the stack folder's stack.env, where the stack script and the
// tests find it. Returns why nothing could be bound, empty on success.
[[nodiscard]] QString listenOnGatewayPort(QTcpServer &server, GatewayConfig &config);

// stack.env's text with the gateway moved from port `from` to `to`: its port line, and SUPABASE_URL when it is
// the loopback address of `from`. Every other line is kept as it is.
[[nodiscard]] QByteArray movedGatewayPort(const QByteArray &stackEnv, quint16 from, quint16 to);

} // namespace korvan::gateway
