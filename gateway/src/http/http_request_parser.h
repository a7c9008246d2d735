#pragma once

#include "http/http_limits.h"
#include "http/http_message.h"

#include <optional>

namespace korvan::gateway {

// Where the first CR or LF that is not part of a CRLF sits, from a position on; -1 when there is none. A CR at
// the very end may still get its LF. Such a line ending is read differently by different servers.
[[nodiscard]] qsizetype bareLineBreak(QByteArrayView text, qsizetype from = 0);

// Why a request cannot be served: the status to answer with, after which the connection closes.
struct HttpParseFailure
{
    int status = 400;
    QByteArray message;

    bool operator==(const HttpParseFailure &) const = default;
};

// Turns the bytes of one connection into requests, one at a time, refusing anything ambiguous instead of
// guessing: a request that two readers could split differently is the start of request smuggling. Sizes are
// judged from what the head declares, before any of the body is kept.
class HttpRequestParser final
{
public:
    enum class Status { NeedMore, Complete, Failed };

    explicit HttpRequestParser(const HttpLimits &limits) : m_limits(limits) {}

    // Takes what it can from the front of buffer; after Complete, takeRequest() and call again for the next.
    Status feed(QByteArray &buffer);
    [[nodiscard]] HttpRequest takeRequest();
    [[nodiscard]] const HttpParseFailure &failure() const { return m_failure; }

    [[nodiscard]] bool inBody() const { return m_phase != Phase::Head; }
    // The client waits for an interim 100 before it sends the body; asked once per request.
    [[nodiscard]] bool takeContinueRequest();
    // HTTP/1.0 without keep-alive, or Connection: close.
    [[nodiscard]] bool closeAfterAnswer() const { return m_closeAfter; }

private:
    enum class Phase { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers };

    // The stages: an answer for the caller, or nothing when they moved on to the next phase.
    Status fail(int status, const QByteArray &message);
    std::optional<Status> parseHead(QByteArray &buffer);
    std::optional<Status> startBody();
    std::optional<Status> takeBody(QByteArray &buffer);
    std::optional<Status> parseChunkSize(QByteArray &buffer);
    std::optional<Status> parseTrailers(QByteArray &buffer);
    [[nodiscard]] bool parseRequestLine(QByteArrayView line);
    [[nodiscard]] bool parseHeaderLine(QByteArrayView line);

    HttpLimits m_limits;
    Phase m_phase = Phase::Head;
    HttpRequest m_request;
    HttpParseFailure m_failure;
    bool m_http10 = false;
    bool m_closeAfter = false;
    bool m_continueRequested = false;
    qint64 m_maxBodyBytes = 0; // of the request being read, by its path
    qint64 m_remaining = 0;    // of the fixed-length body or the current chunk
    qint64 m_scanned = 0;   // bytes already searched for the end of a head
    qint64 m_lineEnd = -1;  // where the request line of the head being read ends, once seen
};

} // namespace korvan::gateway
