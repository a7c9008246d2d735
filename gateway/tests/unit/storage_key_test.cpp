/*
 * Checks how a storage request's method and path become an operation with a bucket and key, and
 * how refusals are reported. Key validation and percent decoding are tested alone first, then
 * together through parseStorageRoute, whose result holds either a route or a StorageError. The
 * route cases show that the key rules apply to decoded text, so an escaped dot or slash fares no
 * better than a plain one.
 */
#include "storage/storage_route.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace korvan::gateway::storage;

TEST(StorageKey, OnlyPlainRelativeNamesAreAccepted)
{
    struct Case
    {
        QString key;
        bool valid;
    };
    // The rules look at whole segments between slashes: an empty, "." or ".." segment is refused,
    // while "..hidden" merely starts with dots and passes. A backslash or NUL refuses the key, a
    // tab does not. The last key has about half as many characters as the limit, but è takes two
    // bytes, so it is over.
    const Case cases[] = {
        {QStringLiteral("c1/ticket/t9/1700000000000_scan.jpg"), true},
        {QStringLiteral("c1/logo_1700000000000.png"), true},
        {QStringLiteral("file with spaces & (1).pdf"), true},
        {QStringLiteral("tab\tstays.txt"), true},
        {QStringLiteral("Fattura_n°3_è.pdf"), true},
        {QStringLiteral("..hidden/.config"), true},
        {QString(), false},
        {QStringLiteral("/leading"), false},
        {QStringLiteral("trailing/"), false},
        {QStringLiteral("a//b"), false},
        {QStringLiteral("."), false},
        {QStringLiteral("a/./b"), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("c1/../c2/x"), false},
        {QStringLiteral("c1\\..\\x"), false},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral(".pdf"), false},
        {QString(kMaxObjectKeyBytes, u'a'), true},
        {QString(kMaxObjectKeyBytes + 1, u'a'), false},
        {QString(kMaxObjectKeyBytes / 2 + 1, QChar(0xe8)), false}, // the limit counts UTF-8 bytes
    };
    // validateObjectKey returns the error, so no value means the key is accepted. The failure
    // message is cut to 40 characters to keep limit-sized keys out of it.
    for (const Case &c : cases)
        EXPECT_EQ(!validateObjectKey(c.key).has_value(), c.valid) << c.key.left(40).toStdString();
}

TEST(StorageKey, PercentDecodingRefusesBrokenEscapesAndInvalidUtf8)
{
    // %2F yields a real slash, so decoding can add separators and the key check has to come after
    // it.
    EXPECT_EQ(decodePathComponent("a%20b%2Fc"), QStringLiteral("a b/c"));
    // C3 A8 is è in UTF-8. The plus stays a plus, unlike in form decoding, where it means a space.
    EXPECT_EQ(decodePathComponent("%C3%A8+"), QStringLiteral("è+"));
    // Hex digits count in either case. The decoder lets ".." through; refusing it is the key
    // check's job.
    EXPECT_EQ(decodePathComponent("%2e%2E"), QStringLiteral(".."));
    EXPECT_FALSE(decodePathComponent("%zz").has_value());
    EXPECT_FALSE(decodePathComponent("50%").has_value());
    // C3 opens a two-byte sequence, and its second byte is missing.
    EXPECT_FALSE(decodePathComponent("%C3").has_value());
    EXPECT_FALSE(decodePathComponent("%FF%FE").has_value());
}

TEST(StorageRoute, MethodAndPathSelectTheOperation)
{
    using Op = StorageOperation;
    struct Case
    {
        QByteArray method;
        QByteArray path;
        std::optional<StorageRoute> route; // nothing: refused
        int statusCode = 0;                // of the refusal
    };
    const auto route = [](Op op, const char *bucket, const char *key) {
        return std::optional<StorageRoute>(StorageRoute{op, QString::fromUtf8(bucket), QString::fromUtf8(key)});
    };
    // 404 means that no operation fits the method and path shape, 400 that the bucket or key is
    // refused: GET /object/documents has no key and gives 404, POST /object/documents/ has an
    // empty one and gives 400. A key can also decide the operation, as with Sign and SignMany.
    // "..%2Fx" decodes to "../x" and %5c to a backslash, so both are refused.
    const Case cases[] = {
        {"POST", "/object/documents/c1/a.pdf", route(Op::Upload, "documents", "c1/a.pdf")},
        {"PUT", "/object/documents/c1/a.pdf", route(Op::Update, "documents", "c1/a.pdf")},
        {"GET", "/object/documents/c1/a%20b.pdf", route(Op::Download, "documents", "c1/a b.pdf")},
        {"HEAD", "/object/authenticated/documents/c1/a.pdf", route(Op::Download, "documents", "c1/a.pdf")},
        {"GET", "/object/public/company_logos/c1/logo.png", route(Op::DownloadPublic, "company_logos", "c1/logo.png")},
        {"GET", "/object/sign/documents/c1/a.pdf", route(Op::DownloadSigned, "documents", "c1/a.pdf")},
        {"POST", "/object/sign/documents/c1/a.pdf", route(Op::Sign, "documents", "c1/a.pdf")},
        {"POST", "/object/sign/documents", route(Op::SignMany, "documents", "")},
        {"GET", "/object/info/documents/c1/a.pdf", route(Op::Info, "documents", "c1/a.pdf")},
        {"GET", "/object/info/authenticated/documents/c1/a.pdf", route(Op::Info, "documents", "c1/a.pdf")},
        {"GET", "/object/info/public/company_logos/c1/l.png", route(Op::InfoPublic, "company_logos", "c1/l.png")},
        {"DELETE", "/object/documents/c1/a.pdf", route(Op::Delete, "documents", "c1/a.pdf")},
        {"DELETE", "/object/documents", route(Op::DeleteMany, "documents", "")},
        {"POST", "/object/move", route(Op::Move, "", "")},
        {"POST", "/object/copy", route(Op::Copy, "", "")},
        {"POST", "/object/list/documents", route(Op::List, "documents", "")},
        {"POST", "/object/upload/sign/documents/c1/a.pdf", route(Op::SignUpload, "documents", "c1/a.pdf")},
        {"PUT", "/object/upload/sign/documents/c1/a.pdf", route(Op::UploadSigned, "documents", "c1/a.pdf")},
        {"GET", "/object/documents", std::nullopt, 404},
        {"PATCH", "/object/documents/a", std::nullopt, 404},
        {"POST", "/object/list/documents/extra", std::nullopt, 404},
        {"GET", "/bucket", std::nullopt, 404},
        {"POST", "/object/documents/c1/../x", std::nullopt, 400},
        {"POST", "/object/documents/c1/%2e%2e/x", std::nullopt, 400},
        {"POST", "/object/documents/c1/..%2Fx", std::nullopt, 400},
        {"POST", "/object/documents/c1%5c..%5cx", std::nullopt, 400},
        {"POST", "/object/documents/c1/a%00.pdf", std::nullopt, 400},
        {"POST", "/object/documents/c1//x", std::nullopt, 400},
        {"POST", "/object/documents/", std::nullopt, 400},
        {"POST", "/object/%2e%2e/c1/x", std::nullopt, 400},
        {"GET", "/object/sign/documents/%E9", std::nullopt, 400},
    };
    for (const Case &c : cases) {
        const auto parsed = parseStorageRoute(c.method, c.path);
        if (c.route) {
            // std::get throws on the wrong alternative, so this has to be an ASSERT, which ends
            // the test before the next line.
            ASSERT_TRUE(std::holds_alternative<StorageRoute>(parsed))
                << c.method.constData() << ' ' << c.path.constData();
            EXPECT_EQ(std::get<StorageRoute>(parsed), *c.route) << c.method.constData() << ' ' << c.path.constData();
        } else {
            ASSERT_TRUE(std::holds_alternative<StorageError>(parsed))
                << c.method.constData() << ' ' << c.path.constData();
            EXPECT_EQ(std::get<StorageError>(parsed).statusCode, c.statusCode)
                << c.method.constData() << ' ' << c.path.constData();
        }
    }
}

TEST(StorageError, FourHundredsTravelAsHttp400WithTheRealStatusInTheBody)
{
    const auto response = StorageError::duplicate().toResponse();
    EXPECT_EQ(response.status, 400);
    const QJsonObject body = QJsonDocument::fromJson(response.body).object();
    // toString gives an empty text for a JSON number, so this also requires the status to be sent
    // as a string.
    EXPECT_EQ(body.value("statusCode").toString(), QStringLiteral("409"));
    EXPECT_EQ(body.value("message").toString(), QStringLiteral("The resource already exists"));
    EXPECT_EQ(StorageError::internal(QStringLiteral("disk")).toResponse().status, 500);
}
