// The pure rules of phone upload links: kinds, object keys, content types and the token itself.
#include "functions/upload_link.h"

#include <gtest/gtest.h>

using namespace korvan::gateway::functions;

TEST(UploadLinkRules, FileNamesKeepOnlyPlainCharactersWithSpacesAsUnderscores)
{
    // Only the space turns into an underscore; tabs and line breaks vanish, as do accented
    // letters, brackets and both slashes. Dots stay, so "../..\\x/y.png" keeps its four leading
    // dots but has no separator left to form a path with.
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("Fattura n°3 è.pdf"), QStringLiteral("Fattura_n3_.pdf")},
        {QStringLiteral("foto (1).JPG"), QStringLiteral("foto_1.JPG")},
        {QStringLiteral("../..\\x/y.png"), QStringLiteral("....xy.png")},
        {QStringLiteral("a\tb\nc.txt"), QStringLiteral("abc.txt")},
        {QStringLiteral("°§"), QString()},
    };
    for (const auto &[given, expected] : cases)
        EXPECT_EQ(sanitizedFileName(given), expected) << given.toStdString();
    const ParentKind ticket = parentKindOfLink(QStringLiteral("ticket"));
    // The name "°" is reduced to nothing, yet the last part of the key is not empty because the
    // number and its underscore come first.
    EXPECT_EQ(uploadObjectKey(QStringLiteral("c1"), ticket, QStringLiteral("t9"), 42, QStringLiteral("°")),
              QStringLiteral("c1/ticket/t9/42_"));
}

TEST(UploadLinkRules, KindsNameTheirColumnAndBucketAndUnknownLinkTypesMeanTicket)
{
    EXPECT_EQ(parentKindNamed(QStringLiteral("shippingDocument"))->bucket, QStringLiteral("company_documents"));
    EXPECT_EQ(parentKindNamed(QStringLiteral("customerOrder"))->keyColumn, QStringLiteral("customer_order_id"));
    // Kind names are matched by exact case, and an unknown one gives an empty optional.
    // parentKindOfLink instead falls back to ticket, so it always has a kind to return for a link
    // such as "foo".
    EXPECT_FALSE(parentKindNamed(QStringLiteral("Ticket")).has_value());
    EXPECT_EQ(parentKindOfLink(QStringLiteral("foo")).name, QStringLiteral("ticket"));
    // A segment must not be empty, step through directories, contain a separator or a line break,
    // or reach 129 characters.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("a\\b"), QStringLiteral("a\nb"), QString(129, u'x')})
        EXPECT_FALSE(isSafeSegment(bad)) << bad.toStdString();
    EXPECT_TRUE(isSafeSegment(QStringLiteral("42")));
}

TEST(UploadLinkRules, ContentTypeComesFromTheExtensionTable)
{
    // Case and one leading dot are ignored, but the rest is looked up as a whole: "tar.gz" is not
    // cut down to "gz". Extensions outside the table, html among them, get the generic binary
    // type.
    EXPECT_EQ(contentTypeForExtension(QStringLiteral("JPEG")), "image/jpeg");
    EXPECT_EQ(contentTypeForExtension(QStringLiteral(".pdf")), "application/pdf");
    EXPECT_EQ(contentTypeForExtension(QStringLiteral("tar.gz")), "application/octet-stream");
    EXPECT_EQ(contentTypeForExtension(QStringLiteral("html")), "application/octet-stream");
    EXPECT_EQ(contentTypeForExtension(QString()), "application/octet-stream");
}

TEST(UploadLinkRules, TokenCarriesItsGrantUntilItExpiresAndOnlyUnderItsOwnKey)
{
    // The clock is passed in as an argument, so expiry can be tested without waiting: the grant
    // ends 60 seconds after this moment, and the check at 600 seconds finds it expired.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const UploadGrant grant{QStringLiteral("0f8e6f4c-4a53-4f0e-9d55-2c0b3f5a7e11"), QStringLiteral("note"),
                            QStringLiteral("6d1b2c3a-1111-4222-8333-944455556666"), QStringLiteral("u1"),
                            now.addSecs(60)};
    const QByteArray token = signUploadGrant(grant, "secret");
    const std::optional<UploadGrant> read = verifyUploadGrant(token, "secret", now);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->companyId, grant.companyId);
    EXPECT_EQ(read->parentType, grant.parentType);
    EXPECT_EQ(read->parentId, grant.parentId);
    EXPECT_EQ(read->issuedBy, grant.issuedBy);
    EXPECT_FALSE(verifyUploadGrant(token, "other secret", now).has_value());
    EXPECT_FALSE(verifyUploadGrant(token, "secret", now.addSecs(600)).has_value());

    // This token is signed with the right key and is still in date, so its refusal shows that the
    // parent id itself is judged after signing.
    UploadGrant climbing = grant;
    climbing.parentId = QStringLiteral("..");
    EXPECT_FALSE(verifyUploadGrant(signUploadGrant(climbing, "secret"), "secret", now).has_value());
    // Type and parent id form the path, company and token the query; the issuer and expiry do not
    // appear as parameters of their own.
    EXPECT_EQ(
        uploadPagePath(grant, "t.k"),
        QStringLiteral(
            "/upload/note/6d1b2c3a-1111-4222-8333-944455556666?companyId=0f8e6f4c-4a53-4f0e-9d55-2c0b3f5a7e11&token=t.k"));
}
