// Phone uploads against the running stack: the link a member asks for, the page it opens and the open
// function that stores a file with nothing but the link's token.
#include "common/jwt.h"
#include "functions/upload_link.h"
#include "stack_client.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::testing;
using korvan::gateway::functions::UploadGrant;

namespace {

// Without braces the id can go straight into a path or a filter and reads like the ids the stack
// gives back. Besides naming records that do not exist, it serves as a document number that does
// not collide.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A stored row of the tenant's company written by its owner: a file may only name a record that exists.
QString newRow(const StackFacts &env, const TestTenant &tenant, const QString &table, QJsonObject row = {})
{
    // Inserted last, so it overwrites a company_id already present in the caller's row.
    row.insert(QStringLiteral("company_id"), tenant.companyId);
    // The row is written over REST with the tenant user's own session, not with admin rights. The
    // return=representation preference is what makes the answer carry the stored row; without it
    // there would be no id to read below.
    const Reply answer = send("POST", env.url + QStringLiteral("/rest/v1/") + table,
                              {{"apikey", env.publishableKey},
                               {"Authorization", "Bearer " + tenant.user.accessToken},
                               {"Content-Type", "application/json"},
                               {"Prefer", "return=representation"}},
                              QJsonDocument(row).toJson(QJsonDocument::Compact));
    // A gtest ASSERT needs a function returning void, so a helper that returns a value throws
    // instead. gtest reports the exception as a failure of the running test, with the table and
    // the server's answer in its text.
    if (answer.status != 201)
        throw std::runtime_error(table.toStdString() + " answered " + std::to_string(answer.status) + ": " +
                                 answer.body.toStdString());
    // The inserted rows come back as an array even when there is one, hence the first element.
    return answer.json().array().at(0).toObject().value(QStringLiteral("id")).toString();
}

QString newTicket(const StackFacts &env, const TestTenant &tenant)
{
    return newRow(env, tenant, QStringLiteral("tickets"));
}

// A transport document to a lab of the company's own.
QString newShippingDocument(const StackFacts &env, const TestTenant &tenant)
{
    // The order is fixed by the ids: the location names the provider, and the document names both.
    const QString provider = newRow(env, tenant, QStringLiteral("providers"), {{"name", "lab"}});
    const QString location = newRow(env, tenant, QStringLiteral("provider_locations"),
                                    {{"provider_id", provider}, {"name", "sede"}, {"address", "via 1"}});
    return newRow(env, tenant, QStringLiteral("shipping_documents"),
                  {{"provider_id", provider},
                   {"destination_location_id", location},
                   {"doc_number", newId()},
                   {"doc_date", "2026-03-05T09:07:00"}});
}

// Creates a record of the kind a link's parent_type names and returns its id. Any string other
// than the three compared here, a misspelt one included, ends up as a ticket, so a new kind needs
// its own branch before the last line.
QString newParent(const StackFacts &env, const TestTenant &tenant, const QString &parentType)
{
    if (parentType == QStringLiteral("customerOrder"))
        return newRow(env, tenant, QStringLiteral("customer_orders"));
    if (parentType == QStringLiteral("shippingDocument"))
        return newShippingDocument(env, tenant);
    // created_by takes the tenant's staff id, which is a different value from the user id of its
    // session.
    if (parentType == QStringLiteral("note"))
        return newRow(env, tenant, QStringLiteral("notes"), {{"created_by", tenant.staffId}, {"title", "nota"}});
    return newTicket(env, tenant);
}

// Hands back the reply whatever its status, so tests of refusals can look at it. The access token
// is passed bare; "Bearer " is put in front here.
Reply askLink(const StackFacts &env, const QByteArray &accessToken, const QJsonObject &body)
{
    return send("POST", env.url + QStringLiteral("/functions/v1/upload_link"),
                {{"apikey", env.publishableKey},
                 {"Authorization", "Bearer " + accessToken},
                 {"Content-Type", "application/json"}},
                QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// The phone sends neither key nor session: only the token of its link.
Reply uploadWith(const StackFacts &env, const QString &token, const QString &fileName, const QByteArray &bytes)
{
    // The file name travels in the query, not in a header or a multipart body. FullyEncoded
    // percent-encodes its spaces and non-ASCII letters, so "Fattura n°3 è.pdf" reaches the server
    // as one intact value.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), token);
    query.addQueryItem(QStringLiteral("name"), fileName);
    return send("POST",
                env.url + QStringLiteral("/functions/v1/upload_attachment?") + query.toString(QUrl::FullyEncoded),
                {{"Content-Type", "application/octet-stream"}}, bytes);
}

Reply openPage(const StackFacts &env, const QString &pathAndQuery)
{
    // A plain GET with no headers, as when a browser follows the link. The path must begin with a
    // slash because it is glued to the base address.
    return send("GET", env.url + pathAndQuery);
}

// Lists the attachment rows visible to the holder of the access token, so the same call shows both
// what an owner sees and what a stranger does not. The column is the filter: a parent's key
// column, or "id" for a single row.
QJsonArray attachmentsOf(const StackFacts &env, const QByteArray &accessToken, const QString &column, const QString &id)
{
    const Reply reply = StackClient(env).rest(
        "GET", QStringLiteral("/attachments?select=*&") + column + QStringLiteral("=eq.") + id, accessToken);
    // An error body gives an empty array, which would satisfy a caller expecting no rows. This
    // check makes the test fail in that case even though the function goes on.
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    return reply.json().array();
}

// The token alone is enough to upload. The path opens the page; it has no host and carries the
// same token in its query.
struct IssuedLink
{
    QString token;
    QString path;
};

// For tests that need a working link: anything but 200 throws, so the caller can use the result
// unchecked. Tests that expect a refusal call askLink instead.
IssuedLink issue(const StackFacts &env, const TestTenant &tenant, const QString &parentType, const QString &parentId)
{
    const Reply answer =
        askLink(env, tenant.user.accessToken,
                QJsonObject{{"company_id", tenant.companyId}, {"parent_type", parentType}, {"parent_id", parentId}});
    if (answer.status != 200)
        throw std::runtime_error("upload_link answered " + std::to_string(answer.status) + ": " +
                                 answer.body.toStdString());
    return {answer.object().value(QStringLiteral("token")).toString(),
            answer.object().value(QStringLiteral("path")).toString()};
}

// Puts another token into a link's path and leaves its record and companyId as they were, so that
// a refusal can be pinned on the token, or on the ids when the token is genuine.
QString pathWithToken(const QString &path, const QString &token)
{
    // The scheme and host are placeholders that make the path a complete URL for parsing; both are
    // stripped again on return.
    QUrl url(QStringLiteral("http://x") + path);
    QUrlQuery query(url);
    // addQueryItem appends and does not replace, so the old token has to go first or the link
    // would carry two. On a path without a token this does nothing.
    query.removeQueryItem(QStringLiteral("token"));
    query.addQueryItem(QStringLiteral("token"), token);
    url.setQuery(query);
    return url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded);
}

// gtest builds a new fixture for each test, so SetUp runs every time and asks for both tenants
// again. Tests act as "mine" and use "theirs" as the outsider.
class UploadLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both FAIL and GTEST_SKIP return from SetUp and keep the test body from running, so a
        // body can rely on env and the two tenants being filled. Where a stack is required its
        // absence is a failure, not a skip.
        std::optional<StackFacts> found = findStack();
        if (!found) {
            if (stackRequired())
                FAIL() << "no running stack";
            GTEST_SKIP() << "no running stack";
        }
        env = *found;
        mine = StackAdmin(env).createTenant(QStringLiteral("uploadmine"));
        theirs = StackAdmin(env).createTenant(QStringLiteral("uploadtheirs"));
    }

    StackFacts env;
    TestTenant mine;
    TestTenant theirs;
};

} // namespace

// Follows one file the whole way for three kinds of record: link, page, upload, row, stored
// object, and then the other tenant's view of the last two.
TEST_F(UploadLinkTest, PhoneFileLandsInTheRecordsBucketAndRowWithNothingListed)
{
    struct Case
    {
        QString parentType;
        // The column of the attachments table that holds the parent's id for this kind.
        QString keyColumn;
        // Shipping documents are kept in a different bucket from the other two kinds, so the
        // object has to be fetched from the right one.
        QString bucket;
    };
    for (const Case &c : {Case{"ticket", "ticket_id", "documents"},
                          Case{"shippingDocument", "shipping_document_id", "company_documents"},
                          Case{"customerOrder", "customer_order_id", "documents"}}) {
        SCOPED_TRACE(c.parentType.toStdString());
        const QString parentId = newParent(env, mine, c.parentType);
        const IssuedLink link = issue(env, mine, c.parentType, parentId);
        // Only the start is compared, up to "&token=", since the token's value is not known
        // beforehand.
        EXPECT_TRUE(link.path.startsWith(QStringLiteral("/upload/") + c.parentType + u'/' + parentId +
                                         QStringLiteral("?companyId=") + mine.companyId + QStringLiteral("&token=")));

        const Reply page = openPage(env, link.path);
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(page.body.contains("Caricamento Rapido"));
        EXPECT_TRUE(page.header("content-security-policy").contains("default-src 'none'"));

        // The name has spaces, a degree sign and an accented letter on purpose: the row must keep
        // them while the storage key must not.
        const Reply stored =
            uploadWith(env, link.token, QStringLiteral("Fattura n°3 è.pdf"), QByteArray("%PDF-1.4 phone"));
        ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
        // Only what was just stored comes back: the record's other files are not the phone's to see.
        EXPECT_EQ(stored.object().keys(), (QStringList{"extension", "id", "name"}));

        // Read with the owner's session: the phone has none, yet its file must show up among the
        // company's rows.
        const QJsonArray rows = attachmentsOf(env, mine.user.accessToken, c.keyColumn, parentId);
        ASSERT_EQ(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        EXPECT_EQ(row.value("id").toString(), stored.object().value("id").toString());
        EXPECT_EQ(row.value("company_id").toString(), mine.companyId);
        // The row's name is the file name without its extension, with every other character kept.
        EXPECT_EQ(row.value("name").toString(), QStringLiteral("Fattura n°3 è"));
        EXPECT_EQ(row.value("extension").toString(), QStringLiteral("pdf"));
        // "%PDF-1.4" is 8 bytes, the space 1 and "phone" 5, which makes 14.
        EXPECT_EQ(row.value("file_size").toInt(), 14);
        const QString key = row.value("storage_path").toString();
        // The key is built as company/kind/record/file, so the folder alone tells whose file it
        // is.
        EXPECT_TRUE(key.startsWith(mine.companyId + u'/' + c.parentType + u'/' + parentId + u'/'));
        // Spaces become underscores, while the degree sign and the accented letter are dropped:
        // "Fattura n°3 è" turns into "Fattura_n3_". What stands before the first underscore is
        // left unchecked.
        EXPECT_TRUE(key.endsWith(QStringLiteral("_Fattura_n3_.pdf")));

        const Reply object = send("GET", env.url + QStringLiteral("/storage/v1/object/") + c.bucket + u'/' + key,
                                  StackClient(env).headers(mine.user.accessToken));
        EXPECT_EQ(object.status, 200);
        EXPECT_EQ(object.body, QByteArray("%PDF-1.4 phone"));
        // The phone declared application/octet-stream, so the type served here is not the one sent
        // with the upload.
        EXPECT_EQ(object.header("content-type"), "application/pdf");

        // The other tenant sees neither the row nor the object.
        EXPECT_TRUE(attachmentsOf(env, theirs.user.accessToken, c.keyColumn, parentId).isEmpty());
        const Reply foreign = send("GET", env.url + QStringLiteral("/storage/v1/object/") + c.bucket + u'/' + key,
                                   StackClient(env).headers(theirs.user.accessToken));
        // Which refusal it is does not matter here, only that the object is not handed over.
        EXPECT_NE(foreign.status, 200);
    }
}

// Three groups of requests, told apart by status: 403 for a well-formed request about a record the
// caller may not use, 400 for a malformed body, 401 for a caller without a user session.
TEST_F(UploadLinkTest, LinkIsGivenOnlyToMembersForTheirOwnCompanysRecords)
{
    const QString parentId = newTicket(env, mine);
    const QString theirTicket = newTicket(env, theirs);
    // Another company's record, under either company, answers exactly like a record that does not exist.
    struct Refused
    {
        const char *why;
        // Points at one of the fixture's tenants, which outlive the loop.
        const TestTenant *caller;
        QString companyId;
        QString parentType;
        QString parentId;
    };
    // The first case has a real ticket and the wrong caller; the next two have the right caller
    // and a foreign ticket. The last one shows that the id is looked up among records of the
    // stated kind: an existing ticket does not pass as a note.
    for (const Refused &refused :
         {Refused{"another company", &theirs, mine.companyId, "ticket", parentId},
          Refused{"their ticket under my company", &mine, mine.companyId, "ticket", theirTicket},
          Refused{"their ticket under theirs", &mine, theirs.companyId, "ticket", theirTicket},
          Refused{"no such ticket", &mine, mine.companyId, "ticket", newId()},
          Refused{"a ticket's id as a note", &mine, mine.companyId, "note", parentId}}) {
        SCOPED_TRACE(refused.why);
        const Reply answer = askLink(env, refused.caller->user.accessToken,
                                     QJsonObject{{"company_id", refused.companyId},
                                                 {"parent_type", refused.parentType},
                                                 {"parent_id", refused.parentId}});
        EXPECT_EQ(answer.status, 403);
        // The whole object is compared, so a detail added for just one of these cases would fail
        // the test.
        EXPECT_EQ(answer.object(),
                  (QJsonObject{{"error", "Puoi caricare file solo nelle pratiche della tua azienda."}}));
    }

    struct Bad
    {
        const char *why;
        QJsonObject body;
    };
    // These must fail on their form, before any question of membership: the caller is a genuine
    // member, and two of the bodies name a ticket that exists.
    for (const Bad &bad :
         {Bad{"unknown kind",
              QJsonObject{{"company_id", mine.companyId}, {"parent_type", "invoice"}, {"parent_id", parentId}}},
          Bad{"path in the id",
              QJsonObject{{"company_id", mine.companyId}, {"parent_type", "ticket"}, {"parent_id", "../x"}}},
          Bad{"no company", QJsonObject{{"parent_type", "ticket"}, {"parent_id", parentId}}}}) {
        SCOPED_TRACE(bad.why);
        EXPECT_EQ(askLink(env, mine.user.accessToken, bad.body).status, 400);
    }
    // The publishable key is no member of anything.
    EXPECT_EQ(askLink(env, env.publishableKey,
                      QJsonObject{{"company_id", mine.companyId}, {"parent_type", "ticket"}, {"parent_id", parentId}})
                  .status,
              401);
}

// Each bad token is tried both on the page and on the upload function, because the two check it
// separately and answer differently. The last check confirms that no attempt left a row.
TEST_F(UploadLinkTest, ForgedExpiredOrMismatchedLinksShowTheErrorPageAndStoreNothing)
{
    const QString parentId = newTicket(env, mine);
    const IssuedLink link = issue(env, mine, QStringLiteral("ticket"), parentId);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Signed below with the real secret and correct in its ids, so the expiry two minutes ago is
    // the only thing wrong with it.
    const UploadGrant expired{mine.companyId, QStringLiteral("ticket"), parentId, mine.user.id, now.addSecs(-120)};
    // Still valid for ten minutes, but signed further down with a wrong secret, so the signature
    // is what must stop it.
    const UploadGrant otherCompany{theirs.companyId, QStringLiteral("ticket"), parentId, mine.user.id,
                                   now.addSecs(600)};
    // Changes the third character from the end and not the last one: the final character of
    // unpadded base64url can hold unused bits, and altering those may decode to the same bytes.
    // Swapping A for B, and anything else for A, guarantees a real change.
    QString tampered = link.token;
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == u'A' ? u'B' : u'A';
    // A grant signed with the project secret itself, as a session token is, is no link.
    const QJsonObject sessionSigned{{"purpose", "attachment-upload"},
                                    {"company_id", mine.companyId},
                                    {"parent_type", "ticket"},
                                    {"parent_id", parentId},
                                    {"exp", double(now.addSecs(600).toSecsSinceEpoch())}};

    struct Refused
    {
        const char *why;
        QString token;
    };
    // The session token is genuine and belongs to a member, yet it must not work as a link. The
    // last case is an empty token.
    for (const Refused &refused :
         {Refused{"tampered signature", tampered},
          Refused{"expired", QString::fromLatin1(functions::signUploadGrant(expired, env.jwtSecret))},
          Refused{"wrong key", QString::fromLatin1(signJwt(sessionSigned, env.jwtSecret))},
          Refused{"session token", QString::fromLatin1(mine.user.accessToken)}, Refused{"none", QString()}}) {
        SCOPED_TRACE(refused.why);
        // The ids stay those of the genuine link, so the token is the only reason to refuse.
        const Reply page = openPage(env, pathWithToken(link.path, refused.token));
        EXPECT_EQ(page.status, 403);
        EXPECT_TRUE(page.body.contains("Link non valido o scaduto"));
        const Reply upload = uploadWith(env, refused.token, QStringLiteral("foto.jpg"), QByteArray("jpeg"));
        // The page answers 403 with HTML for a person to read, the function 401 with a JSON error
        // for the page's script.
        EXPECT_EQ(upload.status, 401);
        EXPECT_TRUE(upload.object().value("error").toString().contains(QStringLiteral("non è valido o è scaduto")));
    }
    // A genuine token shown at another record's or company's address is refused too: the ids of the link
    // are checked against the token, never believed on their own.
    const QString otherRecord =
        QStringLiteral("/upload/ticket/") + newId() + QStringLiteral("?companyId=") + mine.companyId;
    const QString otherTenant =
        QStringLiteral("/upload/ticket/") + parentId + QStringLiteral("?companyId=") + theirs.companyId;
    // Here the token is good and the address is wrong: first an unknown ticket of the same
    // company, then the right ticket under the other company.
    for (const QString &path : {otherRecord, otherTenant})
        EXPECT_EQ(openPage(env, pathWithToken(path, link.token)).status, 403);
    // A grant for another company made without the secret opens nothing there.
    EXPECT_EQ(
        openPage(env, pathWithToken(QStringLiteral("/upload/ticket/") + parentId + QStringLiteral("?companyId=") +
                                        theirs.companyId,
                                    QString::fromLatin1(functions::signUploadGrant(otherCompany, "not the secret"))))
            .status,
        403);
    // The ticket was created for this test and had no files, so a single row would mean that one
    // of the refused uploads got through.
    EXPECT_TRUE(attachmentsOf(env, mine.user.accessToken, QStringLiteral("ticket_id"), parentId).isEmpty());
}

// A file from the phone is named as one picked at the desk: without every ".<extension>" of its name.
TEST_F(UploadLinkTest, APhoneFileIsNamedAsOnePickedAtTheDesk)
{
    const QString parentId = newTicket(env, mine);
    const IssuedLink link = issue(env, mine, QStringLiteral("ticket"), parentId);
    struct Case
    {
        QString fileName;
        QString name;
        QString extension;
    };
    // "a.pdf.pdf" loses both endings, while "scan.v2.pdf" loses only ".pdf" because ".v2" is not
    // its extension. The case of "JPG" is kept, and a name without a dot is all name with an empty
    // extension.
    for (const Case &c : {Case{"a.pdf.pdf", "a", "pdf"}, Case{"scan.v2.pdf", "scan.v2", "pdf"},
                          Case{"Foto Cliente.JPG", "Foto Cliente", "JPG"}, Case{"README", "README", ""}}) {
        SCOPED_TRACE(c.fileName.toStdString());
        // All four files go through one link, so this also shows that an upload does not use the
        // token up.
        const Reply stored = uploadWith(env, link.token, c.fileName, QByteArray("x"));
        ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
        EXPECT_EQ(stored.object().value("name").toString(), c.name);
        const QString id = stored.object().value("id").toString();
        // Looked up by the new row's own id, since the ticket gathers one more file with each
        // case.
        const QJsonArray rows = attachmentsOf(env, mine.user.accessToken, QStringLiteral("id"), id);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().toObject().value("name").toString(), c.name);
        // toString gives an empty string for a JSON null too, so for README either stored form
        // passes.
        EXPECT_EQ(rows.first().toObject().value("extension").toString(), c.extension);
    }
}

TEST_F(UploadLinkTest, UnknownLinkTypeMeansTicketAndBadFilesAreRefusedInItalian)
{
    const QString parentId = newTicket(env, mine);
    const IssuedLink link = issue(env, mine, QStringLiteral("ticket"), parentId);
    // The token was issued for a ticket while the path says "foo". The page opens only if the
    // unknown kind is read as a ticket, because the address must agree with the token.
    const QString foreignType =
        QStringLiteral("/upload/foo/") + parentId + QStringLiteral("?companyId=") + mine.companyId;
    EXPECT_EQ(openPage(env, pathWithToken(foreignType, link.token)).status, 200);

    const Reply empty = uploadWith(env, link.token, QStringLiteral("vuoto.jpg"), {});
    EXPECT_EQ(empty.status, 400);
    EXPECT_EQ(empty.object().value("error").toString(), QStringLiteral("Il file «vuoto.jpg» è vuoto."));
    // A name made only of spaces counts as no name, even though the file has content.
    const Reply nameless = uploadWith(env, link.token, QStringLiteral("  "), QByteArray("x"));
    EXPECT_EQ(nameless.status, 400);
    EXPECT_EQ(nameless.object().value("error").toString(), QStringLiteral("Il file non ha un nome."));

    // A name that tries to climb out of the record's folder stays one plain file inside it.
    const Reply climbing =
        uploadWith(env, link.token, QStringLiteral("../../altro/..\\evil.svg"), QByteArray("<svg/>"));
    ASSERT_EQ(climbing.status, 200);
    const QJsonArray rows = attachmentsOf(env, mine.user.accessToken, QStringLiteral("ticket_id"), parentId);
    // One row also proves that the empty and the nameless file stored nothing.
    ASSERT_EQ(rows.size(), 1);
    const QString key = rows.first().toObject().value("storage_path").toString();
    // Company, kind, record and file are joined by exactly three slashes. A slash kept from the
    // sent name would raise the count.
    EXPECT_EQ(key.count(u'/'), 3);
    // Both kinds of separator are cut at, the backslash included, so just the last part of the
    // name is left.
    EXPECT_TRUE(key.endsWith(QStringLiteral("_evil.svg")));

    // A stored SVG is handed over as a download that can run nothing.
    const Reply svg = send("GET", env.url + QStringLiteral("/storage/v1/object/documents/") + key,
                           StackClient(env).headers(mine.user.accessToken));
    EXPECT_EQ(svg.status, 200);
    // As an attachment the file is saved and not rendered, nosniff keeps the browser from guessing
    // another type, and sandbox blocks scripts should it be opened anyway.
    EXPECT_EQ(svg.header("content-disposition"), "attachment");
    EXPECT_EQ(svg.header("x-content-type-options"), "nosniff");
    EXPECT_TRUE(svg.header("content-security-policy").contains("sandbox"));
}

// Stores a file first and then looks for it without a session, once through the table and once
// through the bucket's listing.
TEST_F(UploadLinkTest, SignedOutCallersReachNoAttachmentRowsOrObjects)
{
    const QString parentId = newParent(env, mine, QStringLiteral("note"));
    const IssuedLink link = issue(env, mine, QStringLiteral("note"), parentId);
    // This upload has to succeed, or the empty results below would prove nothing.
    ASSERT_EQ(uploadWith(env, link.token, QStringLiteral("nota.png"), QByteArray("png")).status, 200);
    const Reply rows = StackClient(env).rest("GET", QStringLiteral("/attachments?select=id&note_id=eq.") + parentId);
    // Being refused and being shown an empty list are both acceptable; only a returned row fails.
    EXPECT_TRUE(rows.status != 200 || rows.json().array().isEmpty());
    // The prefix is the folder part of the storage key, company/note/record, where the file just
    // stored lies.
    const Reply listing =
        send("POST", env.url + QStringLiteral("/storage/v1/object/list/documents"),
             StackClient(env).headers() + Headers{{"Content-Type", "application/json"}},
             QJsonDocument(QJsonObject{{"prefix", mine.companyId + QStringLiteral("/note/") + parentId}}).toJson());
    EXPECT_TRUE(listing.status != 200 || listing.json().array().isEmpty());
}

// The token itself stays the same and unexpired throughout. What changes is the issuer's
// membership, so the upload must look that up each time and not trust the signature alone.
TEST_F(UploadLinkTest, ALinkEndsWithItsIssuersPlaceInTheCompany)
{
    // A second user, so that the owner's session still works for reading the rows once the clerk
    // is removed.
    const TestUser clerk = StackAdmin(env).createSignedInUser(QStringLiteral("uploadclerk"));
    // The inserted row is kept for its id, which the delete below needs.
    const QJsonObject member = StackAdmin(env).insert(
        QStringLiteral("staff_members"),
        QJsonObject{
            {"company_id", mine.companyId}, {"user_id", clerk.id}, {"name", "Commesso"}, {"email", clerk.email}});
    const QString parentId = newTicket(env, mine);
    const Reply answer =
        askLink(env, clerk.accessToken,
                QJsonObject{{"company_id", mine.companyId}, {"parent_type", "ticket"}, {"parent_id", parentId}});
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const QString token = answer.object().value("token").toString();
    // Shows that the link worked while the clerk was a member, so the later refusal can only come
    // from the removal.
    ASSERT_EQ(uploadWith(env, token, QStringLiteral("prima.jpg"), QByteArray("jpeg")).status, 200);

    SuperuserSession superuser(env);
    ASSERT_TRUE(superuser.isOpen());
    // Run directly on the database, removing the membership row and not the user. The id is passed
    // as text, hence the cast to uuid.
    superuser.query("delete from public.staff_members where id = $1::uuid", {member.value("id").toString()});
    const Reply after = uploadWith(env, token, QStringLiteral("dopo.jpg"), QByteArray("jpeg"));
    EXPECT_EQ(after.status, 401);
    // Just the first file is there: the refused one left no row, and the earlier one outlives its
    // sender's membership.
    EXPECT_EQ(attachmentsOf(env, mine.user.accessToken, QStringLiteral("ticket_id"), parentId).size(), 1);
}
