#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace korvan::testing {

// Runs what lives in its scope in Italian local time, where the clocks move on the last Sundays of March
// and October: local days and month bounds then mean something.
class RomeTime
{
public:
    RomeTime() : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", "Europe/Rome");
        tzset();
    }
    ~RomeTime()
    {
        if (m_previous.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_previous);
        tzset();
    }
    RomeTime(const RomeTime &) = delete;
    RomeTime &operator=(const RomeTime &) = delete;

private:
    QByteArray m_previous;
};

} // namespace korvan::testing
