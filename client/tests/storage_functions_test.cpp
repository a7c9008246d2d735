/*
 * Pins how storage and functions requests are built and how their replies are decoded, using
 * literal inputs and replies made by answer() instead of a server. The storage tests cover the
 * upload body, path encoding and error mapping. The functions tests cover the content type chosen
 * from the kind of body, and how the reply's content type decides what ends up in data or in an
 * exception.
 */
#include "http_answers.h"
#include "supabase/client.h"
#include "supabase/functions.h"
#include "supabase/storage.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace supabase;
using supabase::test_support::answer;

namespace {

TEST(StorageUpload, MultipartLikeTheOfficialClient)
{
    const storage::Multipart multipart =
        storage::uploadBody(QStringLiteral("/folder//a b.pdf"), "DATA",
                            FileOptions{.contentType = QStringLiteral("application/pdf")}, "XyZ");
    EXPECT_EQ(multipart.contentType(), "multipart/form-data; boundary=XyZ");
    // Compared byte for byte, so part order, line endings and quoting are all fixed. Only the last
    // path segment becomes the filename, with its space unencoded, and cacheControl is 3600
    // although the options set only contentType.
    EXPECT_EQ(multipart.body.toStdString(),
              "--XyZ\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
              "--XyZ\r\nContent-Disposition: form-data; name=\"contentType\"\r\n\r\napplication/pdf\r\n"
              "--XyZ\r\nContent-Disposition: form-data; name=\"\"; filename=\"a b.pdf\"\r\n"
              "Content-Type: application/pdf\r\n\r\nDATA\r\n--XyZ--\r\n");
}

TEST(StorageUrls, PathsAreEncodedSegmentBySegment)
{
    // The leading slash is dropped and the separator kept, while the space becomes %20 and the
    // plus %2B.
    EXPECT_EQ(storage::encodePath(QStringLiteral("/a b/c+d.png")), "a%20b/c%2Bd.png");
    Client client(QUrl(QStringLiteral("https://ref.supabase.co/")), QStringLiteral("key"));
    // The base URL ends in a slash, yet the result must not contain a double one before storage.
    EXPECT_EQ(client.storage().from(QStringLiteral("company_logos")).getPublicUrl(QStringLiteral("7/logo 1.png")),
              "https://ref.supabase.co/storage/v1/object/public/company_logos/7/logo%201.png");
}

TEST(StorageErrors, RealStatusComesFromTheBody)
{
    const StorageException missing = storage::errorFromResponse(
        answer(400, R"({"statusCode":"404","code":"NoSuchKey","error":"not_found","message":"Object not found"})"));
    EXPECT_STREQ(missing.what(), "Object not found");
    // The body's 404 wins over the HTTP status 400, which stays readable through httpStatus().
    EXPECT_EQ(missing.statusCode(), "404");
    EXPECT_EQ(missing.error(), "not_found");
    EXPECT_EQ(missing.httpStatus(), 400);

    const StorageException numeric = storage::errorFromResponse(
        answer(400, R"({"statusCode":409,"error":"Duplicate","message":"The resource already exists"})"));
    // A numeric statusCode is turned into text, and with an empty body the HTTP status takes its
    // place.
    EXPECT_EQ(numeric.statusCode(), "409");
    EXPECT_EQ(storage::errorFromResponse(answer(502, "")).statusCode(), "502");
}

TEST(FunctionsRequest, BodyKindSetsTheContentType)
{
    const QUrl base(QStringLiteral("http://h/functions/v1"));
    const HeaderList common{{"apikey", "k"}, {"Authorization", "Bearer k"}};
    const HttpRequest json = functions::buildRequest(base, QStringLiteral("send-email"),
                                                     {.body = QJsonValue(QJsonObject{{"to", "a@b.it"}})}, common);
    EXPECT_EQ(json.url.toString(), "http://h/functions/v1/send-email");
    EXPECT_EQ(json.header("Content-Type"), "application/json");
    EXPECT_EQ(json.body, R"({"to":"a@b.it"})");

    const HttpRequest text =
        functions::buildRequest(base, QStringLiteral("f"), {.body = QJsonValue(QStringLiteral("hi"))}, common);
    EXPECT_EQ(text.header("Content-Type"), "text/plain");
    // A JSON string goes out as bare text, without the quotes that JSON encoding would add.
    EXPECT_EQ(text.body, "hi");

    const HttpRequest bytes = functions::buildRequest(
        base, QStringLiteral("f"), {.body = QByteArray("\x01\x02"), .headers = {{"authorization", "Bearer user"}}},
        common);
    EXPECT_EQ(bytes.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(bytes.header("Authorization"), "Bearer user");
    // The three are apikey, authorization and Content-Type. The per-call authorization replaces
    // the common one despite its different case; appending it would make four.
    EXPECT_EQ(bytes.headers.size(), 3);
}

TEST(FunctionsResponse, DecodedByContentType)
{
    // The charset parameter after the semicolon must not stop the body from being read as JSON.
    EXPECT_EQ(
        functions::parseResponse(answer(200, R"({"ok":true})", {{"Content-Type", "application/json; charset=utf-8"}}))
            .data,
        QJsonValue(QJsonObject{{"ok", true}}));
    // An empty JSON body decodes to an empty string, not to null or an exception.
    EXPECT_EQ(functions::parseResponse(answer(200, "", {{"Content-Type", "application/json"}})).data,
              QJsonValue(QString()));
    EXPECT_EQ(functions::parseResponse(answer(200, "plain", {{"Content-Type", "text/plain"}})).data,
              QJsonValue("plain"));
    const FunctionResponse bytes =
        functions::parseResponse(answer(200, "\x01", {{"Content-Type", "application/octet-stream"}}));
    // Binary replies leave data null, so callers have to take the bytes from body.
    EXPECT_TRUE(bytes.data.isNull());
    EXPECT_EQ(bytes.body, "\x01");
}

TEST(FunctionsResponse, NonSuccessThrowsWithDecodedDetails)
{
    HttpResponse refused =
        answer(401, R"({"code":401,"message":"Missing authorization header"})", {{"Content-Type", "application/json"}});
    refused.reasonPhrase = "Unauthorized";
    try {
        (void)functions::parseResponse(refused);
        // Reached only if parseResponse returns instead of throwing.
        FAIL();
    } catch (const FunctionException &error) {
        EXPECT_EQ(error.status(), 401);
        EXPECT_STREQ(error.what(), "Missing authorization header");
        EXPECT_EQ(error.details().toObject().value("code"), 401);
        EXPECT_EQ(error.reasonPhrase(), "Unauthorized");
    }
    // The x-relay-error header alone makes a reply fail, even with status 200.
    EXPECT_THROW((void)functions::parseResponse(answer(200, "{}", {{"x-relay-error", "true"}})), FunctionException);
}

} // namespace
