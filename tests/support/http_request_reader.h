#pragma once

#include <QByteArray>

#include <optional>

namespace korvan::testing {

// One HTTP request as a fake server on the loopback interface receives it.
struct ReceivedRequest
{
    QByteArray line; // "POST /path HTTP/1.1"
    QByteArray headers;
    QByteArray body;

    // The value of a header, matched without regard to case; empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

// Takes a whole request (by its Content-Length) off the front of what a connection received so far;
// nothing while part of it is still to come.
[[nodiscard]] std::optional<ReceivedRequest> takeHttpRequest(QByteArray &received);

} // namespace korvan::testing
