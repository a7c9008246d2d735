/*
 * Keeps two running counts as dynamic properties on the objects passed in, so each count lives
 * exactly as long as its object.
 */
#include "traffic_marks.h"

#include <QVariant>

namespace supabase {

namespace {

constexpr char kWritesSent[] = "korvanWritesSent";
constexpr char kFramesHeard[] = "korvanFramesHeard";

// An unset property converts to 0, so the first call stores 1.
void countOn(QObject &object, const char *mark)
{
    object.setProperty(mark, object.property(mark).toULongLong() + 1);
}

} // namespace

void countWrite(QObject &transport)
{
    countOn(transport, kWritesSent);
}

void countFrame(QObject &realtime)
{
    countOn(realtime, kFramesHeard);
}

quint64 writesSent(const QObject &transport)
{
    return transport.property(kWritesSent).toULongLong();
}

quint64 framesHeard(const QObject &realtime)
{
    return realtime.property(kFramesHeard).toULongLong();
}

} // namespace supabase
