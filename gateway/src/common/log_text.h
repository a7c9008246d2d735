#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace korvan::gateway {

// Text that may come from a client (a value quoted in a database error, a name from a path) made safe for the
// log: at most maxBytes of it, with control characters shown as \xNN so that it cannot forge or break lines.
[[nodiscard]] QByteArray logText(QByteArrayView text, qsizetype maxBytes = 200);

} // namespace korvan::gateway
