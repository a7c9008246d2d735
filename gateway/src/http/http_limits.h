#pragma once

#include <QtGlobal>

namespace korvan::gateway {

// What one client may make the gateway hold or wait for; every field is a setting of the stack.
struct HttpLimits
{
    // The target carries the whole REST query, which the REST limits judge with a proper error; a line
    // longer than this is refused with 414 before that.
    qint64 maxRequestLineBytes = 2 * 1024 * 1024;
    qint64 maxHeaderBytes = 32 * 1024;      // header fields (and a chunked body's trailers), else 431
    qint64 maxBodyBytes = 50 * 1024 * 1024; // after removing a chunked coding
    int headerTimeoutMs = 10'000;           // from a head's first byte to its blank line
    int bodyTimeoutMs = 60'000;             // from the end of the head to the last byte of the body
    int idleTimeoutMs = 30'000;             // a kept-alive connection with nothing asked and nothing owed
    int maxConnectionsPerAddress = 512;
    qint64 maxWebSocketMessageBytes = 4 * 1024 * 1024;

    bool operator==(const HttpLimits &) const = default;
};

} // namespace korvan::gateway
