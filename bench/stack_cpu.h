#pragma once

#include <QString>

// CPU time of the local stack's servers, for benchmarks: on a machine shared with other work the wall-clock
// figures move with its load, the CPU time spent per request much less.

// Seconds of CPU (user and system), the gateway's and the database server's with all its backends.
struct StackCpu
{
    double gateway = 0;
    double database = 0;

    StackCpu operator-(const StackCpu &earlier) const
    {
        return {gateway - earlier.gateway, database - earlier.database};
    }
};

// The stack's gateway and database server, found through their pid files in the stack folder.
struct StackProcesses
{
    qint64 gateway = 0;
    qint64 database = 0;

    static StackProcesses of(const QString &stackDir);
    // Backends that ended since are counted once the server has reaped them, which takes a moment after their
    // clients disconnect.
    [[nodiscard]] StackCpu cpuSeconds() const;
};
