#pragma once

#include "core/config/dot_env.h"

#include <qcoro/qcorotask.h>

namespace korvan {

// Fills the registry: the backend client first, then the preferences, repositories and state
// holders. Throws the loader's not-initialised error when the .env file was not loaded.
QCoro::Task<> init(const DotEnv &env);

} // namespace korvan
