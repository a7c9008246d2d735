#include "stack_cpu.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

QByteArray readStat(const QString &pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields after the command name, which may itself hold blanks and parentheses.
QList<QByteArray> statFields(const QByteArray &stat)
{
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

// Clock ticks of a process, with those of its ended children when asked.
double ticks(const QList<QByteArray> &fields, bool withEndedChildren)
{
    if (fields.size() < 15)
        return 0;
    double sum = fields[11].toDouble() + fields[12].toDouble();
    if (withEndedChildren)
        sum += fields[13].toDouble() + fields[14].toDouble();
    return sum;
}

// A process's CPU seconds with those of its children, running or ended: the database server's backends are its
// children, and those of a benchmark's direct connections end with their runs.
double cpuSecondsOf(qint64 pid)
{
    if (pid <= 0)
        return 0;
    double total = ticks(statFields(readStat(QString::number(pid))), true);
    const QByteArray parent = QByteArray::number(pid);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!entry.front().isDigit())
            continue;
        const QList<QByteArray> fields = statFields(readStat(entry));
        if (fields.size() > 1 && fields[1] == parent)
            total += ticks(fields, false);
    }
    return total / double(sysconf(_SC_CLK_TCK));
}

qint64 pidFromFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
}

} // namespace

StackProcesses StackProcesses::of(const QString &stackDir)
{
    return {pidFromFile(stackDir + QStringLiteral("/gateway.pid")),
            pidFromFile(stackDir + QStringLiteral("/pg/postmaster.pid"))};
}

StackCpu StackProcesses::cpuSeconds() const
{
    return {cpuSecondsOf(gateway), cpuSecondsOf(database)};
}
