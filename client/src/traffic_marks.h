#pragma once

#include <QObject>

namespace supabase {

// How far a client's traffic has moved on, kept on the transport and the realtime client themselves: the
// writes the transport has sent (any request but GET and HEAD) and the frames the realtime channels have heard.
// A read sent before either may predate what they changed or announced.
void countWrite(QObject &transport);
void countFrame(QObject &realtime);
[[nodiscard]] quint64 writesSent(const QObject &transport);
[[nodiscard]] quint64 framesHeard(const QObject &realtime);

} // namespace supabase
