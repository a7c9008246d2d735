#pragma once

#include <QSslConfiguration>

namespace korvan::testing {

// A certificate for 127.0.0.1 made for this run by the openssl tool, with its key: what a test server
// presents and a test client trusts. Empty when the tool is missing or fails.
[[nodiscard]] QSslConfiguration selfSignedLoopbackTls();

} // namespace korvan::testing
