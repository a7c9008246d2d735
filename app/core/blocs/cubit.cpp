/*
 * Logs exceptions that escape event handlers without touching the holder, which may already be
 * destroyed.
 */
#include "core/blocs/cubit.h"

#include "core/data/app_exception.h"
#include "core/logging/log.h"

namespace korvan {

void logUncaught(const std::exception &error)
{
    logLine(QStringLiteral("Bloc error caught: ") + errorText(error));
}

} // namespace korvan
