/*
 * Cuts one whole HTTP request at a time off the front of a receive buffer. Until the blank line
 * and the announced body have arrived, the buffer stays untouched, so the caller can append more
 * and ask again.
 */
#include "http_request_reader.h"

#include <QList>

namespace korvan::testing {

QByteArray ReceivedRequest::header(const QByteArray &name) const
{
    const QByteArray wanted = name.toLower() + ':';
    for (const QByteArray &headerLine : headers.split('\n')) {
        // The split at '\n' leaves a '\r' at the end of the line, which trimmed removes.
        if (headerLine.toLower().startsWith(wanted))
            return headerLine.mid(wanted.size()).trimmed();
    }
    return {};
}

std::optional<ReceivedRequest> takeHttpRequest(QByteArray &received)
{
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    const qsizetype lineEnd = received.indexOf("\r\n");
    ReceivedRequest request{received.left(lineEnd), received.mid(lineEnd + 2, headerEnd - lineEnd - 2), {}};
    // Without a Content-Length this is 0, and the request ends at the blank line.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (received.size() < headerEnd + 4 + length)
        return std::nullopt;
    request.body = received.mid(headerEnd + 4, length);
    // Bytes of a following request stay in the buffer for the next call.
    received.remove(0, headerEnd + 4 + length);
    return request;
}

} // namespace korvan::testing
