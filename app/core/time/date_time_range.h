#pragma once

#include <QDateTime>

namespace korvan {

// A window of local date-times, both ends included.
struct DateTimeRange
{
    QDateTime start;
    QDateTime end;

    bool operator==(const DateTimeRange &) const = default;
};

} // namespace korvan
