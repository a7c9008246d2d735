#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace korvan::gateway {

// Text that may come from a client (a value quoted in a database error, a name from a path) made safe for the
// log: at most maxBytes of it, with control characters shown as \xNN so that it cannot forge or break lines.
[[nodiscard]] QByteArray logText(QByteArrayView text, qsizetype maxBytes = 200);

// Writes a fault to the gateway's log as "context: detail" on one line, the detail made safe by logText. What
// a driver or a failed step says may name hosts, ports or stored values: it goes here, never into an answer.
void logFault(QByteArrayView context, QByteArrayView detail);

} // namespace korvan::gateway
