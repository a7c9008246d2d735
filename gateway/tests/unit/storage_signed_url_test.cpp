/*
 * Checks the signed links that give access to one object without other credentials, and the MIME
 * type rules for uploads and display. A token is signed for a bucket, key and purpose, placed in a
 * link path, and later verified against the object being requested. Verification takes the current
 * time as an argument, so the expiry cases run against a fixed issue time and do not depend on the
 * clock.
 */
#include "common/jwt.h"
#include "storage/signed_url.h"
#include "storage/upload_body.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::storage;

TEST(SignedUrl, TokenOpensOnlyItsObjectForItsPurposeUntilItsExpiry)
{
    const QByteArray secret = "project secret";
    const QDateTime issued = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const QString bucket = QStringLiteral("documents");
    const QString key = QStringLiteral("c1/a b.pdf");
    const QByteArray download = signDownloadToken(bucket, key, 60, secret, issued);
    const QByteArray upload = signUploadToken(bucket, key, QStringLiteral("u1"), true, secret, issued);
    // The path keeps the space in the key as it is: signedUrlPath does no percent-encoding.
    EXPECT_EQ(signedUrlPath(LinkPurpose::Download, bucket, key, download),
              QStringLiteral("/object/sign/documents/c1/a b.pdf?token=") + QString::fromLatin1(download));
    EXPECT_EQ(signedUrlPath(LinkPurpose::Upload, bucket, key, upload),
              QStringLiteral("/object/upload/sign/documents/c1/a b.pdf?token=") + QString::fromLatin1(upload));

    using P = LinkPurpose;
    struct Case
    {
        const char *name;
        QByteArray token;
        P purpose;
        QString bucket;
        QString key;
        qint64 secondsLater;
        QString code; // empty: accepted
    };
    // Secret and object are right, so the missing expiry alone must cause the refusal.
    const QByteArray noExpiry = signJwt(QJsonObject{{"url", "documents/c1/a b.pdf"}}, secret);
    // InvalidJWT means the token itself fails, by its secret or expiry; InvalidSignature means a
    // good token used for another object or purpose. The expiry second is already too late: a
    // 60-second link works at 59 and is refused at 60.
    const Case cases[] = {
        {"fresh", download, P::Download, bucket, key, 0, {}},
        {"last second", download, P::Download, bucket, key, 59, {}},
        {"expired to the second, no grace", download, P::Download, bucket, key, 60, "InvalidJWT"},
        {"other key", download, P::Download, bucket, "c1/other.pdf", 0, "InvalidSignature"},
        {"other bucket", download, P::Download, "company_documents", key, 0, "InvalidSignature"},
        {"other secret", signDownloadToken(bucket, key, 60, "guess", issued), P::Download, bucket, key, 0,
         "InvalidJWT"},
        {"without expiry", noExpiry, P::Download, bucket, key, 0, "InvalidJWT"},
        {"missing", QByteArray(), P::Download, bucket, key, 0, "InvalidRequest"},
        {"upload link", upload, P::Upload, bucket, key, 0, {}},
        {"upload link after two hours", upload, P::Upload, bucket, key, kUploadLinkSeconds, "InvalidJWT"},
        {"upload link used to read", upload, P::Download, bucket, key, 0, "InvalidSignature"},
        {"download link used to write", download, P::Upload, bucket, key, 0, "InvalidSignature"},
    };
    for (const Case &c : cases) {
        const auto verified =
            verifyObjectToken(c.token, c.purpose, c.bucket, c.key, secret, issued.addSecs(c.secondsLater));
        // get_if gives null when the claims were returned, which then compares as the empty code
        // of an accepted case.
        const auto *error = std::get_if<StorageError>(&verified);
        EXPECT_EQ(error ? error->code : QString(), c.code) << c.name;
    }
    // The returned claims carry the owner and upsert flag set at signing; std::get throws if the
    // token is refused.
    const auto claims = std::get<QJsonObject>(verifyObjectToken(upload, P::Upload, bucket, key, secret, issued));
    EXPECT_EQ(claims.value("owner").toString(), QStringLiteral("u1"));
    EXPECT_TRUE(claims.value("upsert").toBool());
}

TEST(MimeTypes, BucketListsAndInlineDisplay)
{
    const QStringList images{QStringLiteral("image/*"), QStringLiteral("application/pdf")};
    EXPECT_TRUE(mimeTypeAllowed("image/png", images));
    // Case and parameters after the semicolon are ignored.
    EXPECT_TRUE(mimeTypeAllowed("Application/PDF; charset=binary", images));
    EXPECT_FALSE(mimeTypeAllowed("text/html", images));
    // The wildcard stands for the subtype, so the part before the slash must match in full.
    EXPECT_FALSE(mimeTypeAllowed("imagex/png", images));
    // An empty list sets no restriction.
    EXPECT_TRUE(mimeTypeAllowed("text/html", {}));

    EXPECT_TRUE(isInlineImageType("image/jpeg"));
    // SVG can carry script, so being an image type is not enough for inline display.
    EXPECT_FALSE(isInlineImageType("image/svg+xml"));
    EXPECT_FALSE(isInlineImageType("text/html"));
    EXPECT_FALSE(isInlineImageType("application/pdf"));
}
