/*
 * Feeds raw HTTP bytes to the request parser and checks the status, the request or failure, and
 * the bytes left over. Most tests go through parse, which grows a buffer and calls feed until the
 * status leaves NeedMore. feed removes what it has read from that buffer, so bytes behind a
 * complete request stay there for the next one. Many inputs are sent both whole and one byte at a
 * time, under small limits that short inputs can exceed.
 */
#include "http/http_request_parser.h"

#include <gtest/gtest.h>

using namespace korvan::gateway;

namespace {

using Status = HttpRequestParser::Status;

// The three caps are separate, and the sizes in the cases below are chosen around them; changing
// one here means recomputing those inputs.
HttpLimits smallLimits()
{
    HttpLimits limits;
    limits.maxRequestLineBytes = 128;
    limits.maxHeaderBytes = 256;
    limits.maxBodyBytes = 64;
    return limits;
}

// request and rest are filled only on Complete. failure is copied whatever the result, so its
// status has a meaning only after Failed.
struct Outcome
{
    // Starting at NeedMore is what lets the loop in parse run its first pass.
    Status status = Status::NeedMore;
    HttpRequest request;
    HttpParseFailure failure;
    QByteArray rest; // bytes left for the next request
};

// Feeds the bytes whole, or one at a time: a request split anywhere must be read the same way.
Outcome parse(const QByteArray &bytes, bool byteByByte, const HttpLimits &limits = smallLimits())
{
    HttpRequestParser parser(limits);
    Outcome outcome;
    QByteArray buffer;
    // The loop stops at the first final status, so bytes after a complete or failed request are
    // not fed. The index moves inside the body, before the rest is computed from it.
    for (qsizetype i = 0; i < bytes.size() && outcome.status == Status::NeedMore;) {
        const qsizetype step = byteByByte ? 1 : bytes.size();
        buffer += bytes.mid(i, step);
        i += step;
        outcome.status = parser.feed(buffer);
        if (outcome.status == Status::Complete) {
            outcome.request = parser.takeRequest();
            // Adds what feed left in the buffer to what was never put there, so both ways of
            // feeding give the same rest. For "okGET /" sent whole, "GET /" is still in the
            // buffer; bytewise the buffer is empty and "GET /" comes from the input.
            outcome.rest = buffer + bytes.mid(i);
        }
    }
    outcome.failure = parser.failure();
    return outcome;
}

// The header text must end its own lines with CRLF, since the CRLF added here is the blank line
// that closes the head. Host is already present, so a case that passes another one tests a
// duplicate.
QByteArray get(const QByteArray &headers)
{
    return "GET /rest/v1/t HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n";
}

// No length is added for the body: the caller's headers must declare the framing, which lets the
// refusal cases make it wrong on purpose.
QByteArray post(const QByteArray &headers, const QByteArray &body = {})
{
    return "POST /rest/v1/t HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n" + body;
}

} // namespace

TEST(HttpRequestParser, WellFormedRequestsAreRead)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QByteArray body;
        QByteArray rest;
    };
    // The long target case has a request line of 125 bytes, within 128, and header fields of 244
    // bytes, within 256, though together they exceed either cap. In the chunked cases the
    // extension after ";" and the trailer are read but add nothing to the body.
    const Case cases[] = {
        {"no body", get({}), {}, {}},
        {"fixed body", post("Content-Length: 5\r\n", "hello"), "hello", {}},
        {"zero length", post("Content-Length: 0\r\n"), {}, {}},
        {"pipelined next stays", post("Content-Length: 2\r\n", "okGET /"), "ok", "GET /"},
        {"chunked", post("Transfer-Encoding: chunked\r\n", "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n"), "abcde", {}},
        {"chunked with trailer", post("Transfer-Encoding: Chunked\r\n", "1\r\nz\r\n0\r\nX-Sum: 1\r\n\r\n"), "z", {}},
        {"leading blank lines", "\r\n\r\n" + get({}), {}, {}},
        {"utf-8 in a value", get("X-Name: caff\xc3\xa8\r\n"), {}, {}},
        // The request line and the header fields have caps of their own: a long query leaves room for headers.
        {"long target, full headers",
         "GET /?" + QByteArray(110, 'q') + " HTTP/1.1\r\nHost: x\r\nX: " + QByteArray(230, 'v') + "\r\n\r\n",
         {},
         {}},
    };
    for (const Case &c : cases) {
        for (const bool byteByByte : {false, true}) {
            const Outcome outcome = parse(c.bytes, byteByByte);
            // Stops the test at the first incomplete parse, because the body and rest compared
            // next would be meaningless.
            ASSERT_EQ(outcome.status, Status::Complete) << c.name << ": " << outcome.failure.message.constData();
            EXPECT_EQ(outcome.request.body, c.body) << c.name;
            EXPECT_EQ(outcome.rest, c.rest) << c.name;
        }
    }
}

TEST(HttpRequestParser, TargetAndHeadersBecomeTheRequestValue)
{
    // The path is given both decoded and raw, while the query stays raw with its "+" untouched.
    // Header names are stored in lower case, and spaces and tabs around a value are trimmed.
    const Outcome outcome = parse("PATCH /rest/v1/caf%C3%A8?id=eq.1&a=b+c HTTP/1.1\r\nHost: x\r\n"
                                  "X-Trim:  \tpadded\t \r\nConnection: close\r\n\r\n",
                                  false);
    ASSERT_EQ(outcome.status, Status::Complete);
    EXPECT_EQ(outcome.request.method, "PATCH");
    EXPECT_EQ(outcome.request.path, QString::fromUtf8("/rest/v1/caf\xc3\xa8"));
    EXPECT_EQ(outcome.request.rawPath, "/rest/v1/caf%C3%A8");
    EXPECT_EQ(outcome.request.rawQuery, "id=eq.1&a=b+c");
    EXPECT_EQ(outcome.request.header("x-trim"), "padded");
    EXPECT_EQ(outcome.request.headers.front().first, "host");
}

TEST(HttpRequestParser, ConnectionCloseFollowsVersionAndHeader)
{
    struct Case
    {
        QByteArray bytes;
        bool close;
    };
    // HTTP/1.1 keeps the connection open unless told otherwise and 1.0 closes it unless told
    // otherwise. The header is a list compared without regard to case, so "keep-alive, Close"
    // closes. The 1.0 cases also show that Host is not demanded there.
    const Case cases[] = {
        {get({}), false},
        {get("Connection: close\r\n"), true},
        {get("Connection: keep-alive, Close\r\n"), true},
        {"GET / HTTP/1.0\r\n\r\n", true},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
    };
    for (const Case &c : cases) {
        HttpRequestParser parser(smallLimits());
        // feed takes the buffer by reference and consumes it, so the constant case needs a copy.
        QByteArray buffer = c.bytes;
        ASSERT_EQ(parser.feed(buffer), Status::Complete) << c.bytes.constData();
        EXPECT_EQ(parser.closeAfterAnswer(), c.close) << c.bytes.constData();
    }
}

TEST(HttpRequestParser, AmbiguousOrOversizedRequestsAreRefused)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        // Malformed input gives 400, a body over its limit 413, a request line over its limit 414,
        // header fields or trailers over theirs 431, and a well-formed but unsupported version
        // 505; "HTTQ/1.1" is malformed and so gets 400.
        int status;
    };
    // Chunk sizes are hexadecimal: "40" is 64 bytes and fills the body limit exactly, so the
    // following size line "1" is refused before its byte arrives. Inputs with an embedded NUL pass
    // their length explicitly (13 and 29 bytes), as the string would otherwise end at the NUL. The
    // inputs that never end have no line break to wait for and must fail on size alone.
    const Case cases[] = {
        // Framing: a bad length is never read as 0 with the rest taken for the next request.
        {"length with letters", post("Content-Length: 1x\r\n", "x"), 400},
        {"negative length", post("Content-Length: -1\r\n"), 400},
        {"signed length", post("Content-Length: +5\r\n", "hello"), 400},
        {"empty length", post("Content-Length: \r\n"), 400},
        {"length list", post("Content-Length: 5, 5\r\n", "hello"), 400},
        {"duplicate length", post("Content-Length: 5\r\nContent-Length: 5\r\n", "hello"), 400},
        {"conflicting lengths", post("Content-Length: 5\r\nContent-Length: 6\r\n", "hello!"), 400},
        {"huge length", post("Content-Length: 99999999999999999999\r\n"), 400},
        {"length and chunked", post("Content-Length: 3\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"), 400},
        {"gzip coding", post("Transfer-Encoding: gzip\r\n", "x"), 400},
        {"coding list", post("Transfer-Encoding: gzip, chunked\r\n", "0\r\n\r\n"), 400},
        {"duplicate coding", post("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"), 400},
        {"chunked in 1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"bad chunk size", post("Transfer-Encoding: chunked\r\n", "g\r\nx\r\n0\r\n\r\n"), 400},
        {"negative chunk size", post("Transfer-Encoding: chunked\r\n", "-1\r\nx\r\n0\r\n\r\n"), 400},
        {"chunk without CRLF", post("Transfer-Encoding: chunked\r\n", "1\r\nxy\r\n0\r\n\r\n"), 400},
        {"endless chunk size line", post("Transfer-Encoding: chunked\r\n", QByteArray(2000, '1')), 400},
        // Limits decided from what the head declares, before the body arrives.
        {"declared body too large", post("Content-Length: 65\r\n"), 413},
        {"chunks too large", post("Transfer-Encoding: chunked\r\n", "40\r\n" + QByteArray(64, 'a') + "\r\n1\r\n"), 413},
        {"target too long", "GET /" + QByteArray(130, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
        {"target never ends", "GET /" + QByteArray(300, 'a'), 414},
        {"head too large", get("X-Big: " + QByteArray(300, 'a') + "\r\n"), 431},
        {"head never ends", "GET / HTTP/1.1\r\nX: " + QByteArray(300, 'a'), 431},
        {"trailers too large", post("Transfer-Encoding: chunked\r\n", "0\r\nX: " + QByteArray(300, 'a')), 431},
        // Syntax: values are never cut at a control character, lines never end in a bare CR or LF.
        {"NUL in a value", get(QByteArray("X-Name: a\0b\r\n", 13)), 400},
        {"escape in a value", get("X-Name: a\x1b[31m\r\n"), 400},
        {"DEL in a value", get("X-Name: a\x7f\r\n"), 400},
        {"bare LF", "GET / HTTP/1.1\nHost: x\r\n\r\n", 400},
        {"bare CR", "GET / HTTP/1.1\r\nHost: x\rX: y\r\n\r\n", 400},
        {"blank before colon", get("X-Name : a\r\n"), 400},
        {"folded line", get("X-Name: a\r\n b\r\n"), 400},
        {"empty name", get(": a\r\n"), 400},
        {"no Host", "GET / HTTP/1.1\r\n\r\n", 400},
        {"two Hosts", get("Host: y\r\n"), 400},
        {"absolute target", "GET http://x/ HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"blank in target", "GET /a b HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"NUL in target", QByteArray("GET /a\0 HTTP/1.1\r\nHost: x\r\n\r\n", 29), 400},
        {"bad method", "G(T / HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"unknown version", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", 505},
        {"garbage version", "GET / HTTQ/1.1\r\nHost: x\r\n\r\n", 400},
    };
    for (const Case &c : cases) {
        // Both ways of feeding must give the same status code, so the verdict cannot depend on how
        // the network splits the bytes.
        for (const bool byteByByte : {false, true}) {
            const Outcome outcome = parse(c.bytes, byteByByte);
            EXPECT_EQ(outcome.status, Status::Failed) << c.name << (byteByByte ? " (bytewise)" : "");
            EXPECT_EQ(outcome.failure.status, c.status) << c.name << (byteByByte ? " (bytewise)" : "");
        }
    }
}

TEST(HttpRequestParser, ContinueIsAskedOnlyForABodyThatFits)
{
    HttpRequestParser parser(smallLimits());
    // Only the head is sent, with five body bytes still owed: this is the moment at which a client
    // waiting for 100 Continue needs its answer.
    QByteArray buffer = post("Content-Length: 5\r\nExpect: 100-continue\r\n");
    EXPECT_EQ(parser.feed(buffer), Status::NeedMore);
    EXPECT_TRUE(parser.inBody());
    EXPECT_TRUE(parser.takeContinueRequest());
    // Taking the request clears it, so the interim answer is sent once even if the caller asks
    // again.
    EXPECT_FALSE(parser.takeContinueRequest());

    HttpRequestParser refused(smallLimits());
    // One byte over the limit of 64 fails on the declared length, so the client is not invited to
    // send a body that would be refused.
    QByteArray tooLarge = post("Content-Length: 65\r\nExpect: 100-continue\r\n");
    EXPECT_EQ(refused.feed(tooLarge), Status::Failed);
    EXPECT_FALSE(refused.takeContinueRequest());
}

// A client that ends its lines with a bare LF never sends the CRLF CRLF a head ends with: waiting for it would
// hold the connection until the header time-out. Nothing here ends its head, yet each is refused already.
TEST(HttpRequestParser, ALoneLineBreakIsRefusedAsSoonAsItArrives)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // An LF without a CR before it can be refused at once. A CR at the end of the buffer has to
    // wait for one more byte, since its LF may still be on the way; here "H" or a second CR
    // settles it. The chunk size and trailer cases show that the rule also holds after the head.
    const Case cases[] = {
        {"request line ending in LF", "GET / HTTP/1.1\n"},
        {"whole head in LFs", "GET / HTTP/1.1\nHost: x\n\n"},
        {"LF before anything", "\nGET / HTTP/1.1\r\n"},
        {"header line ending in LF", "GET / HTTP/1.1\r\nHost: x\n"},
        {"CR without its LF", "GET / HTTP/1.1\rHost: x"},
        {"CR CR", "GET / HTTP/1.1\r\r\n"},
        {"chunk size ending in LF", post("Transfer-Encoding: chunked\r\n", "5\n")},
        {"trailer ending in LF", post("Transfer-Encoding: chunked\r\n", "0\r\nX-Sum: 1\n")},
    };
    for (const Case &c : cases) {
        for (const bool byteByByte : {false, true}) {
            const Outcome outcome = parse(c.bytes, byteByByte);
            EXPECT_EQ(outcome.status, Status::Failed) << c.name << (byteByByte ? " (bytewise)" : "");
            EXPECT_EQ(outcome.failure.status, 400) << c.name << (byteByByte ? " (bytewise)" : "");
        }
    }
}

// A route with a body limit of its own judges a body by it, declared or chunked, under its prefix only.
TEST(HttpRequestParser, ARoutesOwnBodyLimitAppliesBelowItsPrefixOnly)
{
    HttpLimits limits = smallLimits();
    // The limit of 8 replaces the general 64 for this prefix.
    limits.routeBodyLimits.append({QStringLiteral("/auth/v1"), 8});
    struct Case
    {
        const char *name;
        QByteArray bytes;
        Status status;
    };
    // Carries the blank line that ends the head as well as the body, so the cases put it straight
    // after their last header.
    const QByteArray nine = "Content-Length: 9\r\n\r\n123456789";
    // The prefix matches whole path segments: "/auth/v1" itself and what lies below it are limited
    // to 8, while "/auth/v10" falls under the general limit and its 9 bytes pass. The chunked case
    // sends just the size line, so 9 is refused before any data comes.
    const Case cases[] = {
        {"past it", "POST /auth/v1/recover HTTP/1.1\r\nHost: x\r\n" + nine, Status::Failed},
        {"past it, chunked", "POST /auth/v1 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n",
         Status::Failed},
        {"at it", "POST /auth/v1/recover HTTP/1.1\r\nHost: x\r\nContent-Length: 8\r\n\r\n12345678", Status::Complete},
        {"another route", "POST /auth/v10 HTTP/1.1\r\nHost: x\r\n" + nine, Status::Complete},
    };
    for (const Case &c : cases) {
        const Outcome outcome = parse(c.bytes, false, limits);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        // A completed request has no failure to compare, so the code is checked for refusals
        // alone.
        if (c.status == Status::Failed) {
            EXPECT_EQ(outcome.failure.status, 413) << c.name;
        }
    }
}
