#pragma once

#include <QString>

namespace korvan {

// One plain console line, the way the whole application logs: no levels, no file.
void logLine(const QString &line);

// Routes Qt's own warnings and messages to the same console lines.
void installConsoleLogging();

} // namespace korvan
