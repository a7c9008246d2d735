#include "common/jwt.h"
#include "storage/signed_url.h"
#include "storage/upload_body.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::storage;

TEST(SignedUrl, TokenOpensOnlyItsObjectUntilItsExpiry)
{
    const QByteArray secret = "project secret";
    const QDateTime issued = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const QByteArray token = signObjectToken(QStringLiteral("documents"), QStringLiteral("c1/a b.pdf"), 60, secret, issued);
    EXPECT_EQ(signedUrlPath(QStringLiteral("documents"), QStringLiteral("c1/a b.pdf"), token),
              QStringLiteral("/object/sign/documents/c1/a b.pdf?token=") + QString::fromLatin1(token));

    struct Case {
        const char *name;
        QByteArray token;
        QString bucket;
        QString key;
        qint64 secondsLater;
        QString code;  // empty: accepted
    };
    const QByteArray noExpiry = signJwt(QJsonObject{{"url", "documents/c1/a b.pdf"}}, secret);
    const Case cases[] = {
        {"fresh", token, "documents", "c1/a b.pdf", 0, {}},
        {"last second", token, "documents", "c1/a b.pdf", 59, {}},
        {"expired to the second, no grace", token, "documents", "c1/a b.pdf", 60, "InvalidJWT"},
        {"other key", token, "documents", "c1/other.pdf", 0, "InvalidSignature"},
        {"other bucket", token, "company_documents", "c1/a b.pdf", 0, "InvalidSignature"},
        {"other secret", signObjectToken("documents", "c1/a b.pdf", 60, "guess", issued), "documents", "c1/a b.pdf", 0, "InvalidJWT"},
        {"without expiry", noExpiry, "documents", "c1/a b.pdf", 0, "InvalidJWT"},
        {"missing", QByteArray(), "documents", "c1/a b.pdf", 0, "InvalidRequest"},
    };
    for (const Case &c : cases) {
        const auto error = checkObjectToken(c.token, c.bucket, c.key, secret, issued.addSecs(c.secondsLater));
        EXPECT_EQ(error ? error->code : QString(), c.code) << c.name;
    }
}

TEST(MimeTypes, BucketListsAndInlineDisplay)
{
    const QStringList images{QStringLiteral("image/*"), QStringLiteral("application/pdf")};
    EXPECT_TRUE(mimeTypeAllowed("image/png", images));
    EXPECT_TRUE(mimeTypeAllowed("Application/PDF; charset=binary", images));
    EXPECT_FALSE(mimeTypeAllowed("text/html", images));
    EXPECT_FALSE(mimeTypeAllowed("imagex/png", images));
    EXPECT_TRUE(mimeTypeAllowed("text/html", {}));

    EXPECT_TRUE(isInlineImageType("image/jpeg"));
    EXPECT_FALSE(isInlineImageType("image/svg+xml"));
    EXPECT_FALSE(isInlineImageType("text/html"));
    EXPECT_FALSE(isInlineImageType("application/pdf"));
}
