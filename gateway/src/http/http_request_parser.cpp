/*
 * Turns the bytes of a connection into requests, piece by piece as they arrive. The caller appends
 * to its buffer and calls feed(), which removes what it has used and moves through head, sized
 * body, or chunks and trailers until it needs more, completes a request or fails. Bytes beyond a
 * complete request stay in the buffer for the next one, so the finished request must be taken
 * before feeding again. Scan positions and the count of body bytes still due are kept between
 * calls, which lets a phase resume where it stopped. A failure is final for the parser.
 */
#include "http/http_request_parser.h"

#include <QUrl>

#include <cstring>
#include <optional>

namespace korvan::gateway {

namespace {

constexpr QByteArrayView kLineEnd = "\r\n";
constexpr QByteArrayView kHeadEnd = "\r\n\r\n";
// A chunk-size line with its extensions; nothing legitimate comes near it.
constexpr qsizetype kMaxChunkLine = 1024;
// Sixteen hex digits would already overflow qint64; fifteen is far above any body limit.
constexpr qsizetype kMaxChunkDigits = 15;
// Eighteen decimal digits fit in qint64 whatever they are.
constexpr qsizetype kMaxLengthDigits = 18;

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Visible ASCII, blanks and tabs, and bytes of UTF-8 text; never a control character, which some reader
// further on would take as the end of the value.
bool isFieldValue(QByteArrayView text)
{
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // fail the comparison with 0x20.
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
    });
}

// Bytes above ASCII fail whether char is signed or not, so non-ASCII text has to arrive
// percent-encoded. A '#' is refused because a fragment is no part of a request target.
bool isTargetChar(char c)
{
    return c > 0x20 && c < 0x7f && c != '#';
}

// Where a byte sequence starts in the text, from a position on; -1 when it does not occur. The C library's search
// runs through a request head several times faster than QByteArrayView::indexOf for a needle of several bytes.
qsizetype find(QByteArrayView text, QByteArrayView needle, qsizetype from = 0)
{
    if (from >= text.size())
        return -1;
    const void *found = ::memmem(text.data() + from, size_t(text.size() - from), needle.data(), size_t(needle.size()));
    // The offset counts from the start of the text, not from the position the search began at.
    return found ? static_cast<const char *>(found) - text.data() : -1;
}

QByteArrayView trimmedBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// The lines of a head or trailer block without their CRLF; its bare CRs and LFs were refused as they arrived.
QList<QByteArrayView> blockLines(QByteArrayView block)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype end = find(block, kLineEnd); end >= 0; end = find(block, kLineEnd, start)) {
        lines.append(block.sliced(start, end - start));
        start = end + kLineEnd.size();
    }
    // The last line has no CRLF behind it, since the caller cuts the block before its closing
    // blank line. The list therefore holds at least one entry, which parseHead() relies on when it
    // takes the front.
    lines.append(block.sliced(start));
    return lines;
}

bool hasToken(const QByteArray &list, QByteArrayView token)
{
    for (const QByteArray &item : list.split(','))
        if (trimmedBlanks(item).compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Gives the position of a line feed without a CR before it or, failing that, of a CR without a
// line feed after it; -1 when neither occurs. A CR that is the last byte is not judged, as its
// line feed may still be on the way. A caller resuming a scan must step back one byte so that such
// a CR is looked at again.
qsizetype bareLineBreak(QByteArrayView text, qsizetype from)
{
    for (qsizetype i = text.indexOf('\n', from); i >= 0; i = text.indexOf('\n', i + 1)) {
        if (i == 0 || text[i - 1] != '\r')
            return i;
    }
    for (qsizetype i = text.indexOf('\r', from); i >= 0 && i + 1 < text.size(); i = text.indexOf('\r', i + 1)) {
        if (text[i + 1] != '\n')
            return i;
    }
    return -1;
}

HttpRequestParser::Status HttpRequestParser::fail(int status, const QByteArray &message)
{
    // The message must not be empty, because feed() recognises a failed parser by it.
    m_failure = {status, message};
    return Status::Failed;
}

bool HttpRequestParser::takeContinueRequest()
{
    // Reading clears the flag, so the interim answer is offered once per request.
    return std::exchange(m_continueRequested, false);
}

HttpRequest HttpRequestParser::takeRequest()
{
    // Leaves a blank request behind. The next head appends its headers and body to m_request, so
    // leftovers would mix into it.
    return std::exchange(m_request, HttpRequest{});
}

HttpRequestParser::Status HttpRequestParser::feed(QByteArray &buffer)
{
    // After a failure the start of the next request is unknown, so further bytes are refused with
    // the same failure.
    if (!m_failure.message.isEmpty())
        return Status::Failed;
    // Each stage either answers the caller or moves to the next phase, and then the loop goes on.
    for (;;) {
        std::optional<Status> answer;
        switch (m_phase) {
        case Phase::Head:
            answer = parseHead(buffer);
            break;
        case Phase::Body:
        case Phase::ChunkData:
            answer = takeBody(buffer);
            break;
        case Phase::ChunkSize:
            answer = parseChunkSize(buffer);
            break;
        case Phase::ChunkEnd:
            // The CRLF after chunk data is not counted in the chunk's size and may arrive split,
            // so both bytes are awaited before judging it.
            if (buffer.size() < 2)
                return Status::NeedMore;
            if (!buffer.startsWith(kLineEnd))
                return fail(400, "chunk data not followed by CRLF");
            buffer.remove(0, 2);
            m_phase = Phase::ChunkSize;
            break;
        case Phase::Trailers:
            answer = parseTrailers(buffer);
            break;
        }
        if (answer)
            return *answer;
    }
}

std::optional<HttpRequestParser::Status> HttpRequestParser::takeBody(QByteArray &buffer)
{
    // Takes no more than the body or chunk still lacks: with 10 bytes remaining and 14 in the
    // buffer, 10 move to the body and 4 stay for whatever follows.
    const qint64 take = qMin<qint64>(m_remaining, buffer.size());
    m_request.body.append(buffer.constData(), take);
    buffer.remove(0, take);
    m_remaining -= take;
    if (m_remaining > 0)
        return Status::NeedMore;
    // A finished chunk says nothing about the end of the body; the zero-size chunk does that. A
    // body with a declared length is complete here.
    if (m_phase == Phase::ChunkData) {
        m_phase = Phase::ChunkEnd;
        return std::nullopt;
    }
    m_phase = Phase::Head;
    return Status::Complete;
}

std::optional<HttpRequestParser::Status> HttpRequestParser::parseHead(QByteArray &buffer)
{
    // Clients may send a stray CRLF after a body; before a request line it carries nothing.
    if (m_scanned == 0) {
        while (buffer.startsWith(kLineEnd))
            buffer.remove(0, 2);
        // A single CR may be the first half of another stray CRLF, so it is left until the next
        // byte shows what it is.
        if (buffer.isEmpty() || buffer == "\r")
            return Status::NeedMore;
    }
    // Both searches go on from where the last one stopped, so a head dripped in byte by byte costs no more.
    const qsizetype end = find(buffer, kHeadEnd, qMax<qint64>(0, m_scanned - 3));
    // A lone CR or LF, which different servers would read differently, is refused as soon as it arrives: the
    // CRLF CRLF that such a client never sends would otherwise hold the connection until the header time-out.
    const QByteArrayView arrived = QByteArrayView(buffer).first(end < 0 ? buffer.size() : end + kHeadEnd.size());
    // One byte back, because a CR that ended the previous scan could not be judged without its
    // successor.
    if (bareLineBreak(arrived, qMax<qint64>(0, m_scanned - 1)) >= 0)
        return fail(400, "malformed line ending in the request head");
    if (m_lineEnd < 0)
        m_lineEnd = find(buffer, kLineEnd, qMax<qint64>(0, m_scanned - 1));
    // While the line's end has not been seen, the buffered size stands in for its length, so an
    // endless line is refused without waiting for it to finish.
    if (m_lineEnd < 0 ? buffer.size() > m_limits.maxRequestLineBytes : m_lineEnd > m_limits.maxRequestLineBytes)
        return fail(414, "request line too long");
    // Once the blank line is found, bytes after it belong to the body or the next request and do
    // not count towards the header limit.
    const qsizetype fieldsEnd = end < 0 ? buffer.size() : end + kHeadEnd.size();
    if (m_lineEnd >= 0 && fieldsEnd - m_lineEnd > m_limits.maxHeaderBytes)
        return fail(431, "request header fields too large");
    if (end < 0) {
        // The next call resumes from here, three bytes back for the blank line and one for the
        // first CRLF, as that much of each may already be in.
        m_scanned = buffer.size();
        return Status::NeedMore;
    }
    // A copy, because the lines below are views that must outlive the removal from the buffer.
    const QByteArray head = buffer.left(end);
    buffer.remove(0, end + kHeadEnd.size());
    m_scanned = 0;
    m_lineEnd = -1;

    const QList<QByteArrayView> lines = blockLines(head);
    if (!parseRequestLine(lines.front()))
        return Status::Failed;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!parseHeaderLine(lines.at(i)))
            return Status::Failed;
    }
    return startBody();
}

bool HttpRequestParser::parseRequestLine(QByteArrayView line)
{
    // Taking the outermost blanks puts any extra one into the target, where isTargetChar() refuses
    // it: "GET /a b HTTP/1.1" yields the target "/a b".
    const qsizetype firstBlank = line.indexOf(' ');
    const qsizetype lastBlank = line.lastIndexOf(' ');
    if (firstBlank <= 0 || lastBlank == firstBlank) {
        fail(400, "malformed request line");
        return false;
    }
    const QByteArrayView method = line.first(firstBlank);
    const QByteArrayView target = line.sliced(firstBlank + 1, lastBlank - firstBlank - 1);
    const QByteArrayView version = line.sliced(lastBlank + 1);
    if (!isToken(method) || target.isEmpty() || target.front() != '/' ||
        !std::all_of(target.begin(), target.end(), isTargetChar)) {
        fail(400, "malformed request line");
        return false;
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        // A well-formed but unknown version such as "HTTP/2.0" gets 505; "HTTP/1.10", being nine
        // characters long, gets 400.
        const bool wellFormed = version.size() == 8 && version.startsWith("HTTP/") && std::isdigit(version[5]) &&
                                version[6] == '.' && std::isdigit(version[7]);
        fail(wellFormed ? 505 : 400, wellFormed ? "HTTP version not supported" : "malformed request line");
        return false;
    }
    m_http10 = version == "HTTP/1.0";
    m_request.method = method.toByteArray();
    // Split at the first '?' before decoding: "/a?b?c" gives the path "/a" and the query "b?c",
    // while an encoded %3F stays in the path.
    const qsizetype question = target.indexOf('?');
    m_request.rawPath = (question < 0 ? target : target.first(question)).toByteArray();
    m_request.rawQuery = question < 0 ? QByteArray() : target.sliced(question + 1).toByteArray();
    m_request.path = QUrl::fromPercentEncoding(m_request.rawPath);
    return true;
}

bool HttpRequestParser::parseHeaderLine(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    // No blank may stand before the colon, and a line may not continue the one before it.
    if (colon <= 0 || !isToken(line.first(colon))) {
        fail(400, "malformed header line");
        return false;
    }
    const QByteArrayView value = trimmedBlanks(line.sliced(colon + 1));
    if (!isFieldValue(value)) {
        fail(400, "control character in a header value");
        return false;
    }
    // Repeated names are kept as separate entries, which startBody() needs to detect duplicates.
    m_request.headers.append({line.first(colon).toByteArray().toLower(), value.toByteArray()});
    return true;
}

// Decides from the headers how the body is delimited. Without a body the request is complete at
// once and the phase stays at Head, ready for the next one.
std::optional<HttpRequestParser::Status> HttpRequestParser::startBody()
{
    const QList<QByteArray> lengths = m_request.headerValues("content-length");
    const QList<QByteArray> codings = m_request.headerValues("transfer-encoding");
    const QList<QByteArray> hosts = m_request.headerValues("host");
    if (!m_http10 && hosts.size() != 1)
        return fail(400, "exactly one Host header is required");
    if (m_http10 && hosts.size() > 1)
        return fail(400, "more than one Host header");

    m_maxBodyBytes = m_limits.maxBodyBytesFor(m_request.path);
    const QByteArray connection = m_request.header("connection");
    // HTTP/1.1 keeps the connection open unless told to close; HTTP/1.0 closes it unless asked to
    // keep it.
    m_closeAfter = hasToken(connection, "close") || (m_http10 && !hasToken(connection, "keep-alive"));

    bool chunked = false;
    qint64 length = 0;
    if (!codings.isEmpty()) {
        // Two ways of measuring the body could lead two readers to different ends of the request,
        // so neither is preferred.
        if (!lengths.isEmpty())
            return fail(400, "both Content-Length and Transfer-Encoding");
        if (m_http10 || codings.size() > 1 || codings.front().compare("chunked", Qt::CaseInsensitive) != 0)
            return fail(400, "unsupported Transfer-Encoding");
        chunked = true;
    } else if (!lengths.isEmpty()) {
        const QByteArray &text = lengths.front();
        // The digits are checked by hand because toLongLong() would also accept a sign, as in
        // "+5".
        const bool digits = !text.isEmpty() && text.size() <= kMaxLengthDigits &&
                            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (lengths.size() > 1 || !digits)
            return fail(400, "invalid Content-Length");
        length = text.toLongLong();
        if (length > m_maxBodyBytes)
            return fail(413, "request body too large");
    }

    // Set after the length check, so a client whose declared length is too large is not told to go
    // on sending it.
    m_continueRequested =
        (chunked || length > 0) && m_request.header("expect").compare("100-continue", Qt::CaseInsensitive) == 0;
    if (chunked) {
        m_phase = Phase::ChunkSize;
        return std::nullopt;
    }
    if (length > 0) {
        m_phase = Phase::Body;
        m_remaining = length;
        return std::nullopt;
    }
    return Status::Complete;
}

std::optional<HttpRequestParser::Status> HttpRequestParser::parseChunkSize(QByteArray &buffer)
{
    const qsizetype end = find(buffer, kLineEnd);
    if (bareLineBreak(QByteArrayView(buffer).first(end < 0 ? buffer.size() : end + kLineEnd.size()), 0) >= 0)
        return fail(400, "malformed chunk size");
    if (end < 0)
        return buffer.size() > kMaxChunkLine ? fail(400, "malformed chunk size") : Status::NeedMore;
    QByteArrayView line = QByteArrayView(buffer).first(end);
    const qsizetype extension = line.indexOf(';');
    const QByteArrayView digits = extension < 0 ? line : line.first(extension);
    const bool hex = !digits.isEmpty() && digits.size() <= kMaxChunkDigits &&
                     std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(uchar(c)) != 0; });
    if (end > kMaxChunkLine || !hex || !isFieldValue(line))
        return fail(400, "malformed chunk size");
    // The size is hexadecimal and any extension is ignored: "1a;x=y" announces 26 bytes.
    const qint64 size = digits.toByteArray().toLongLong(nullptr, 16);
    buffer.remove(0, end + kLineEnd.size());
    if (size == 0) {
        m_phase = Phase::Trailers;
        return std::nullopt;
    }
    // The limit covers the sum of the chunks and is tested before this one's data is taken: with a
    // limit of 100 and 60 bytes held, a chunk of 50 is refused. Fifteen hex digits stay below
    // 2^60, so the sum cannot overflow.
    if (m_request.body.size() + size > m_maxBodyBytes)
        return fail(413, "request body too large");
    m_remaining = size;
    m_phase = Phase::ChunkData;
    return std::nullopt;
}

std::optional<HttpRequestParser::Status> HttpRequestParser::parseTrailers(QByteArray &buffer)
{
    if (buffer.size() < 2)
        return Status::NeedMore;
    qsizetype consumed = 0;
    // Without trailers a bare CRLF ends the body. Searching for the double CRLF here would run on
    // into the next pipelined request.
    if (buffer.startsWith(kLineEnd)) {
        consumed = 2;
    } else {
        const qsizetype end = find(buffer, kHeadEnd);
        if (bareLineBreak(QByteArrayView(buffer).first(end < 0 ? buffer.size() : end + kHeadEnd.size()), 0) >= 0)
            return fail(400, "malformed trailer");
        if (end < 0)
            return buffer.size() > m_limits.maxHeaderBytes ? fail(431, "request header fields too large")
                                                           : Status::NeedMore;
        // Checked again because a block that arrives whole never passes through the size check for
        // unfinished ones.
        if (end + kHeadEnd.size() > m_limits.maxHeaderBytes)
            return fail(431, "request header fields too large");
        // Trailers are checked like headers and then dropped: nothing downstream reads them.
        for (const QByteArrayView line : blockLines(QByteArrayView(buffer).first(end))) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || !isToken(line.first(colon)) || !isFieldValue(line.sliced(colon + 1)))
                return fail(400, "malformed trailer");
        }
        consumed = end + kHeadEnd.size();
    }
    buffer.remove(0, consumed);
    m_phase = Phase::Head;
    return Status::Complete;
}

} // namespace korvan::gateway
