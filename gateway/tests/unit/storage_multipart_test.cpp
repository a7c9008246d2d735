/*
 * Follows an upload body from raw bytes to the values that get stored with the object. The
 * boundary is read from the Content-Type header, the body is split into parts at that boundary,
 * and readUploadBody turns either those parts or a raw body with headers into one UploadBody. Each
 * stage reports bad input as a value, an empty optional or an error alternative, and the tables
 * cover both outcomes.
 */
#include "storage/multipart.h"
#include "storage/upload_body.h"

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::storage;

namespace {

// A file part has a fileName, while field() leaves it as nullopt; the comparison with the parsed
// parts relies on that difference. An empty type stands for a part without a Content-Type header.
MultipartPart filePart(const char *name, const char *fileName, const char *type, const QByteArray &body)
{
    return {QString::fromUtf8(name), QString::fromUtf8(fileName), type, body};
}

MultipartPart field(const char *name, const QByteArray &value)
{
    return {QString::fromUtf8(name), std::nullopt, {}, value};
}

} // namespace

TEST(Multipart, BoundaryComesFromTheContentType)
{
    // The dashes belong to the boundary itself; the two that introduce a delimiter line in the
    // body come on top of them.
    EXPECT_EQ(multipartBoundary("multipart/form-data; boundary=----formdata-undici-012"),
              QByteArray("----formdata-undici-012"));
    // The media type matches in any case, but the boundary keeps its case and loses its quotes.
    EXPECT_EQ(multipartBoundary("Multipart/Form-Data;boundary=\"boundary_.oOo._MjA=\""),
              QByteArray("boundary_.oOo._MjA="));
    EXPECT_EQ(multipartBoundary("multipart/form-data; charset=utf-8; boundary=x"), QByteArray("x"));
    EXPECT_FALSE(multipartBoundary("multipart/form-data").has_value());
    // A boundary does not help when the type is not multipart/form-data.
    EXPECT_FALSE(multipartBoundary("application/json; boundary=x").has_value());
}

TEST(Multipart, BodiesParseIntoParts)
{
    // The length is given because a plain C string would end at the NUL. "\r\n--C" and "\r\n-B"
    // come close to the delimiter "\r\n--B" without matching it. The value ends in its own line
    // break, so the parser may strip just the one that belongs to the delimiter.
    const QByteArray binary("a\r\n--C\x00\r\n-B\r\n", 13); // line breaks, dashes and NUL, never the delimiter
    struct Case
    {
        const char *name;
        QByteArray body;
        std::vector<MultipartPart> parts; // empty: the body is refused
    };
    // A part's name may be empty, as in the first case, and a file may be empty too, as in the
    // third. In the quoted file name the backslashes go and the semicolon does not end the
    // parameter. The refused bodies include a cut-off one: without the closing "--B--" the value
    // might be incomplete, so no parts are returned.
    const Case cases[] = {
        {"the official JS client",
         "--B\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
         "--B\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\nContent-Type: image/png\r\n\r\nPNG!\r\n"
         "--B--\r\n",
         {field("cacheControl", "3600"), filePart("", "blob", "image/png", "PNG!")}},
        {"preamble, header case and a binary file",
         "ignored preamble\r\n--B\r\ncontent-disposition: form-data; name=\"file\"; filename=\"x.bin\"\r\n\r\n" +
             binary + "\r\n--B--",
         {filePart("file", "x.bin", "", binary)}},
        {"quoted file name with an escaped quote and a semicolon",
         "--B\r\nContent-Disposition: form-data; name=\"\"; filename=\"a \\\"b\\\"; c.pdf\"\r\n\r\n\r\n--B--\r\n",
         {filePart("", "a \"b\"; c.pdf", "", "")}},
        {"missing closing delimiter", "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue", {}},
        {"part without the end of its headers", "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n--B--", {}},
        {"no boundary at all", "just bytes", {}},
        {"part that is not form-data", "--B\r\nContent-Disposition: attachment\r\n\r\nx\r\n--B--", {}},
    };
    for (const Case &c : cases) {
        const auto parsed = parseMultipart(c.body, "B");
        if (c.parts.empty()) {
            EXPECT_TRUE(std::holds_alternative<MultipartError>(parsed)) << c.name;
            continue;
        }
        // The message is evaluated just on failure, so its std::get<MultipartError> does not throw
        // when parsing succeeded.
        ASSERT_TRUE(std::holds_alternative<std::vector<MultipartPart>>(parsed))
            << c.name << ": " << std::get<MultipartError>(parsed).message.toStdString();
        EXPECT_EQ(std::get<std::vector<MultipartPart>>(parsed), c.parts) << c.name;
    }
}

TEST(UploadBody, BothBodyFormsGiveTypeCacheControlAndMetadata)
{
    const auto request = [](QByteArray contentType, QByteArray body, HeaderList extra = {}) {
        HttpRequest r;
        r.method = "POST";
        r.headers = extra;
        // An empty type adds no header at all, which is how the raw body without headers reaches
        // the application/octet-stream default.
        if (!contentType.isEmpty())
            r.headers.append({"content-type", contentType});
        r.body = body;
        return r;
    };
    const QByteArray multipart =
        "--B\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
        "--B\r\nContent-Disposition: form-data; name=\"metadata\"\r\n\r\n{\"k\":1}\r\n"
        "--B\r\nContent-Disposition: form-data; name=\"\"; filename=\"f\"\r\nContent-Type: text/plain\r\n\r\nhi\r\n--B--";
    // The contentType field comes after the file, so the type cannot be settled when the file part
    // is met.
    const QByteArray withType =
        "--B\r\nContent-Disposition: form-data; name=\"\"; filename=\"f\"\r\n\r\nhi\r\n"
        "--B\r\nContent-Disposition: form-data; name=\"contentType\"\r\n\r\napplication/pdf\r\n--B--";
    struct Case
    {
        const char *name;
        HttpRequest request;
        std::optional<UploadBody> expected; // nothing: refused
    };
    // The form's cacheControl is a number of seconds, so 3600 becomes "max-age=3600", whereas a
    // raw request's cache-control value is kept as it is. Metadata is plain JSON in a form field
    // but base64 in the x-metadata header. In the last case the line break is legal inside a
    // part's value, yet in a response header it would start a second header, X.
    const Case cases[] = {
        {"multipart: seconds become max-age, metadata read", request("multipart/form-data; boundary=B", multipart),
         UploadBody{"hi", "text/plain", "max-age=3600", QJsonObject{{"k", 1}}}},
        {"multipart: contentType field wins, no cacheControl means no-cache",
         request("multipart/form-data; boundary=B", withType),
         UploadBody{"hi", "application/pdf", "no-cache", std::nullopt}},
        {"raw body with its headers",
         request("image/png", "PNG",
                 {{"cache-control", "max-age=60"}, {"x-metadata", QByteArray(R"({"a":"b"})").toBase64()}}),
         UploadBody{"PNG", "image/png", "max-age=60", QJsonObject{{"a", "b"}}}},
        {"raw body without headers", request({}, "x"),
         UploadBody{"x", "application/octet-stream", "no-cache", std::nullopt}},
        {"multipart without a file part",
         request("multipart/form-data; boundary=B",
                 "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--B--"),
         std::nullopt},
        {"metadata that is not an object", request("text/plain", "x", {{"x-metadata", "[1]"}}), std::nullopt},
        {"a type that would split the response header",
         request("multipart/form-data; boundary=B",
                 "--B\r\nContent-Disposition: form-data; name=\"contentType\"\r\n\r\ntext/html\r\nX: y\r\n"
                 "--B\r\nContent-Disposition: form-data; name=\"\"; filename=\"f\"\r\n\r\nhi\r\n--B--"),
         std::nullopt},
    };
    for (const Case &c : cases) {
        const auto body = readUploadBody(c.request);
        if (!c.expected) {
            // Any StorageError passes here; its code and status are not compared.
            EXPECT_TRUE(std::holds_alternative<StorageError>(body)) << c.name;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<UploadBody>(body))
            << c.name << ": " << std::get<StorageError>(body).message.toStdString();
        EXPECT_EQ(std::get<UploadBody>(body), *c.expected) << c.name;
    }
}
