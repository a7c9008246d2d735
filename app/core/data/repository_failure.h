#pragma once

#include <QString>

#include <exception>

namespace korvan {

// Called inside a catch block: logs the failure under the operation's Italian sentence and raises it
// again as AppException with the backend's text (the program's own AppException goes on as it is). An empty sentence rethrows the backend's own error
// unlogged, for a caller that reports it in its own words.
[[noreturn]] void raiseFailure(const QString &sentence, const std::exception &error);

} // namespace korvan
