/*
 * Writes text lines to standard error as UTF-8, flushed one by one, and sends Qt's messages down
 * the same path with their type and context dropped.
 */
#include "core/logging/log.h"

#include <QtGlobal>

#include <cstdio>

namespace korvan {

void logLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

namespace {

void consoleMessageHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLine(message);
}

} // namespace

void installConsoleLogging()
{
    qInstallMessageHandler(consoleMessageHandler);
}

} // namespace korvan
