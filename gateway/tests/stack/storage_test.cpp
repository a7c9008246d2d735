// The storage API against the running local stack: uploads, downloads, links, listings, and above all that
// the policies keep one company's files away from every other caller.

#include "common/jwt.h"
#include "second_gateway.h"
#include "stack_client.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTcpSocket>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>

using namespace korvan::gateway;
using namespace korvan::gateway::testing;

namespace {

// Exercises the storage API over HTTP and checks the answers, the files on disk and the database
// rows behind them. The suite makes two companies once, through a direct database connection, and
// gives each user a signed token. The tests then act as one company, the other, an anonymous
// caller or the service. They share both companies, so each test works under paths of its own. A
// refusal usually comes as HTTP 400 with the real code as text in the body. At the end the files
// are removed through the API before the rows of their company.
struct Tenant
{
    QString userId;
    // Also the first folder of the paths that key() builds, which ties a file to its company.
    QString companyId;
    // Valid for one hour from the start of the suite.
    QByteArray token;
};

// Users and companies are made straight in the database, the way the platform's own services would, so
// these tests depend on nothing but the storage API.
class Fixtures
{
public:
    explicit Fixtures(const StackFacts &env)
    {
        // Logs in as a role that does little itself. Each method switches to the role its
        // statements need and resets it afterwards.
        const QByteArray conninfo = "host=127.0.0.1 port=" + QByteArray::number(env.pgPort) +
                                    " dbname=korvan user=authenticator password=" + env.dbPassword;
        m_connection.reset(PQconnectdb(conninfo.constData()));
    }

    // PQconnectdb returns a handle even when the connection fails, and null only when it cannot
    // allocate one, so both are checked.
    [[nodiscard]] bool ok() const { return m_connection && PQstatus(m_connection.get()) == CONNECTION_OK; }

    Tenant createTenant(const StackFacts &env)
    {
        // The ids are chosen here, so the rows and the token can refer to them without reading
        // anything back.
        Tenant tenant{
            QUuid::createUuid().toString(QUuid::WithoutBraces), QUuid::createUuid().toString(QUuid::WithoutBraces), {}};
        // The two tables are written under different roles. The user goes in first because the
        // company's row names them.
        run("set role supabase_auth_admin", {});
        run("insert into auth.users (id, aud, role, email) values ($1, 'authenticated', 'authenticated', $2)",
            {tenant.userId, QStringLiteral("storage-%1@test.invalid").arg(tenant.userId)});
        run("set role service_role", {});
        run("insert into public.companies (id, user_id, name) values ($1, $2, 'Storage test')",
            {tenant.companyId, tenant.userId});
        run("reset role", {});
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Signed with the stack's own secret, so the gateway accepts it without any login. It
        // carries no "url" claim, which the signed link test relies on.
        tenant.token = signJwt(QJsonObject{{"sub", tenant.userId},
                                           {"role", "authenticated"},
                                           {"aud", "authenticated"},
                                           {"iat", double(now)},
                                           {"exp", double(now + 3600)}},
                               env.jwtSecret);
        return tenant;
    }

    // Undoes createTenant backwards: stored objects, then the company, then its user. It removes
    // rows only, so the files must be gone before this runs.
    void removeTenant(const Tenant &tenant)
    {
        run("set role service_role", {});
        // SQL arrays start at 1, so this is the first folder of the name, the company's id.
        run("delete from storage.objects where (storage.foldername(name))[1] = $1", {tenant.companyId});
        run("delete from public.companies where id = $1", {tenant.companyId});
        run("set role supabase_auth_admin", {});
        run("delete from auth.users where id = $1", {tenant.userId});
        run("reset role", {});
    }

    // A bucket of the test's own with a size limit and an allowed-types list; dropped with removeBucket.
    QString createLimitedBucket(qint64 sizeLimit, const QString &allowedTypes)
    {
        // Twelve random hex digits keep buckets of different runs apart.
        const QString id = QStringLiteral("limited-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        run("set role service_role", {});
        run("insert into storage.buckets (id, name, file_size_limit, allowed_mime_types) values ($1, $1, $2, $3)",
            {id, QString::number(sizeLimit), allowedTypes});
        run("reset role", {});
        return id;
    }

    void removeBucket(const QString &id)
    {
        run("set role service_role", {});
        // The bucket's objects are deleted before the bucket they belong to. Their files have to
        // be removed through the API beforehand.
        run("delete from storage.objects where bucket_id = $1", {id});
        run("delete from storage.buckets where id = $1", {id});
        run("reset role", {});
    }

    [[nodiscard]] int countObjectsNamedLike(const QString &fragment)
    {
        run("set role service_role", {});
        // Selects one row for each match, so the number of rows is the count. Unlike a LIKE
        // pattern, strpos takes "%" and "_" literally.
        const int count = run("select 1 from storage.objects where strpos(name, $1) > 0", {fragment});
        run("reset role", {});
        return count;
    }

private:
    // Returns the number of rows the statement gave.
    int run(const char *sql, const QStringList &params)
    {
        // The pointers borrow the bytes held in values, so values has to live until the statement
        // has run.
        std::vector<QByteArray> values;
        std::vector<const char *> pointers;
        for (const QString &param : params)
            values.push_back(param.toUtf8());
        for (const QByteArray &value : values)
            pointers.push_back(value.constData());
        // The parameters go as text and the server works out their types. PQexecParams takes one
        // statement at a time, which is why each "set role" is a call of its own.
        PGresult *result =
            PQexecParams(m_connection.get(), sql, int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        // A failure marks the test as failed but does not stop the method, so the role is still
        // reset afterwards.
        EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            << sql << ": " << PQerrorMessage(m_connection.get());
        // Zero for statements that return no rows, such as a plain insert, so the count means
        // something only for a select.
        const int rows = PQntuples(result);
        PQclear(result);
        return rows;
    }

    // Closes the connection on destruction. The deleter is a function pointer and has to be given
    // explicitly.
    std::unique_ptr<PGconn, decltype(&PQfinish)> m_connection{nullptr, &PQfinish};
};

// A request sent byte for byte, so that no client library tidies up the path before the gateway sees it.
Reply sendRaw(const StackFacts &env, const QByteArray &method, const QByteArray &target, const QByteArray &token)
{
    QTcpSocket socket;
    socket.connectToHost(QUrl(env.url).host(), quint16(QUrl(env.url).port()));
    // Without a connection the caller gets a default Reply, which does not pass for an answer from
    // the gateway.
    if (!socket.waitForConnected(5000))
        return {};
    // The body is always the 4 bytes "evil", even for a GET, matching Content-Length. "Connection:
    // close" makes the server end the connection, which is how the loop below knows the answer is
    // complete.
    socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + token +
                 "\r\nContent-Type: text/plain\r\nContent-Length: 4\r\nConnection: close\r\n\r\nevil");
    QByteArray raw;
    // Ends when the server closes, or after 5 seconds without new data.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        raw += socket.readAll();
    // Picks up bytes that arrived together with the close, when the loop no longer runs.
    raw += socket.readAll();
    Reply reply;
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    // "HTTP/1.1 400 Bad Request" splits into words, the second of which is the status. If nothing
    // arrived there is no second word and the status is 0.
    const QList<QByteArray> statusLine = raw.left(raw.indexOf("\r\n")).split(' ');
    reply.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    // Everything after the header block, with no transfer decoding.
    reply.body = headerEnd < 0 ? QByteArray() : raw.mid(headerEnd + 4);
    return reply;
}

// The body the official JS client sends: its FormData with cacheControl first and the file under an
// empty field name.
QByteArray officialMultipart(const QByteArray &boundary, const QByteArray &bytes, const QByteArray &type)
{
    // The 3600 sent here as cacheControl is what the download test expects back as "max-age=3600".
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n" + "--" +
           boundary + "\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\nContent-Type: " + type +
           "\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
}

// The storage API answers many errors with HTTP 400 and puts the real code in the body as text: a
// duplicate has status 400 and statusCode "409". Tests therefore compare strings.
QString statusCodeOf(const Reply &reply)
{
    return reply.object().value(QStringLiteral("statusCode")).toString();
}

// Keeps the order of the answer. A reply that is not an array gives an empty list.
QStringList namesIn(const Reply &reply)
{
    QStringList names;
    for (const QJsonValue &item : reply.json().array())
        names.append(item.toObject().value(QStringLiteral("name")).toString());
    return names;
}

class StorageStack : public ::testing::Test
{
protected:
    // Runs once for all the tests of the suite. s_env stays empty when there is no stack to test
    // against, and also when the database cannot be reached.
    static void SetUpTestSuite()
    {
        s_env = findStack();
        if (!s_env)
            return;
        s_fixtures = std::make_unique<Fixtures>(*s_env);
        if (!s_fixtures->ok()) {
            // Clearing it tells SetUp to fail each test with the reason, and TearDownTestSuite
            // that there is nothing to remove.
            s_env.reset();
            return;
        }
        s_companyA = s_fixtures->createTenant(*s_env);
        s_companyB = s_fixtures->createTenant(*s_env);
    }

    // Each company's buckets are emptied first, while its rows still exist, and its rows are
    // deleted afterwards.
    static void TearDownTestSuite()
    {
        if (s_env) {
            // The files go through the API so that none is left behind on disk.
            for (const Tenant &tenant : {s_companyA, s_companyB}) {
                for (const char *bucket : {"documents", "company_documents", "company_logos"})
                    removeEverything(bucket, tenant.companyId);
                s_fixtures->removeTenant(tenant);
            }
        }
        // Closes the database connection here rather than at the exit of the program.
        s_fixtures.reset();
    }

    // Reaching the assertion with an empty s_env means that a stack was found but its database was
    // not usable.
    void SetUp() override
    {
        KORVAN_USE_STACK(stack);
        ASSERT_TRUE(s_env) << "the storage fixtures could not reach the database of " << stack.dir.toStdString();
    }

    // Deletes the files below a folder with the service key. A listing shows a single level, so
    // the method calls itself for each subfolder and then deletes this level's files in one
    // request. An empty folder name means the top of the bucket.
    static void removeEverything(const char *bucket, const QString &folder)
    {
        const Reply listing =
            call("POST", QStringLiteral("/object/list/%1").arg(QLatin1String(bucket)), s_env->serviceKey,
                 QJsonDocument(QJsonObject{{"prefix", folder}, {"limit", 1000}}).toJson());
        QJsonArray files;
        for (const QJsonValue &item : listing.json().array()) {
            const QString name = item.toObject().value(QStringLiteral("name")).toString();
            // At the top of the bucket there is no folder to put in front, and a leading slash
            // would make a different path.
            const QString path = folder.isEmpty() ? name : folder + u'/' + name;
            // A null id marks a folder, which exists only as part of the names of its files.
            if (item.toObject().value(QStringLiteral("id")).isNull())
                removeEverything(bucket, path);
            else
                files.append(path);
        }
        if (!files.isEmpty())
            call("DELETE", QStringLiteral("/object/%1").arg(QLatin1String(bucket)), s_env->serviceKey,
                 QJsonDocument(QJsonObject{{"prefixes", files}}).toJson());
    }

    static Reply call(const QByteArray &method, const QString &path, const QByteArray &token,
                      const QByteArray &body = {}, Headers headers = {})
    {
        // A null token means no Authorization header at all, which is how the "no credentials"
        // case is sent. An empty but non-null token would still add the header.
        if (!token.isNull())
            headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token));
        // JSON is only the default: uploads bring their own Content-Type and must not get a second
        // one.
        if (!body.isEmpty() &&
            std::none_of(headers.begin(), headers.end(), [](const auto &h) { return h.first == "Content-Type"; }))
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        return send(method, s_env->url + QStringLiteral("/storage/v1") + path, headers, body);
    }

    // Uploads the way the official client does; returns the reply.
    static Reply upload(const QByteArray &token, const QString &bucketAndKey, const QByteArray &bytes,
                        const QByteArray &type = "application/pdf", bool upsert = false)
    {
        // The same boundary has to appear in the header and in the body, otherwise the parts
        // cannot be found.
        const QByteArray boundary = "----formdata-undici-0" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        return call(
            "POST", QStringLiteral("/object/") + bucketAndKey, token, officialMultipart(boundary, bytes, type),
            {{"Content-Type", "multipart/form-data; boundary=" + boundary}, {"x-upsert", upsert ? "true" : "false"}});
    }

    // Puts a path into the company's own folder. Using the other tenant here is how the tests aim
    // at a foreign folder.
    static QString key(const Tenant &tenant, const QString &rest) { return tenant.companyId + u'/' + rest; }

    // These are static because they are made once for the suite, while gtest creates a new fixture
    // object for each test.
    static inline std::optional<StackFacts> s_env;
    static inline std::unique_ptr<Fixtures> s_fixtures;
    static inline Tenant s_companyA;
    static inline Tenant s_companyB;
};

TEST_F(StorageStack, UploadDownloadUpsertAndDuplicate)
{
    const QString path =
        QStringLiteral("documents/") + key(s_companyA, QStringLiteral("ticket/t1/1700000000000_scan.pdf"));
    const Reply created = upload(s_companyA.token, path, "%PDF-1 first");
    ASSERT_EQ(created.status, 200) << created.body.constData();
    EXPECT_EQ(created.object().value(QStringLiteral("Key")).toString(), path);
    // Kept to show below that overwriting keeps the object and its id.
    const QString id = created.object().value(QStringLiteral("Id")).toString();
    EXPECT_FALSE(QUuid::fromString(id).isNull());

    const Reply downloaded = call("GET", QStringLiteral("/object/authenticated/") + path, s_companyA.token);
    ASSERT_EQ(downloaded.status, 200);
    EXPECT_EQ(downloaded.body, "%PDF-1 first");
    EXPECT_EQ(downloaded.header("Content-Type"), "application/pdf");
    EXPECT_EQ(downloaded.header("Cache-Control"), "max-age=3600");
    EXPECT_FALSE(downloaded.header("ETag").isEmpty());
    EXPECT_EQ(downloaded.header("X-Content-Type-Options"), "nosniff");
    // A PDF is offered as a download, while the image in the next test is shown in place.
    EXPECT_TRUE(downloaded.header("Content-Disposition").startsWith("attachment"));

    // Without upsert a second upload to the same path is refused and must leave the first file as
    // it was.
    const Reply duplicate = upload(s_companyA.token, path, "%PDF-1 second");
    EXPECT_EQ(duplicate.status, 400);
    EXPECT_EQ(statusCodeOf(duplicate), QStringLiteral("409"));
    EXPECT_EQ(duplicate.object().value(QStringLiteral("error")).toString(), QStringLiteral("Duplicate"));

    const Reply overwritten = upload(s_companyA.token, path, "%PDF-1 second", "application/pdf", true);
    ASSERT_EQ(overwritten.status, 200) << overwritten.body.constData();
    EXPECT_EQ(overwritten.object().value(QStringLiteral("Id")).toString(), id);
    const Reply again = call("GET", QStringLiteral("/object/") + path, s_companyA.token);
    EXPECT_EQ(again.body, "%PDF-1 second");
    // The content changed, so a cache that holds the old ETag has to notice.
    EXPECT_NE(again.header("ETag"), downloaded.header("ETag"));

    const Reply info = call("GET", QStringLiteral("/object/info/") + path, s_companyA.token);
    // "%PDF-1 second" has 13 bytes: 6 for "%PDF-1", 1 for the space and 6 for "second".
    EXPECT_EQ(info.object().value(QStringLiteral("size")).toInt(), 13);
    EXPECT_EQ(info.object().value(QStringLiteral("content_type")).toString(), QStringLiteral("application/pdf"));
}

TEST_F(StorageStack, RawBodyKeepsItsHeadersAndImagesShowInline)
{
    const QString path = QStringLiteral("documents/") + key(s_companyA, QStringLiteral("customer/c1/photo.png"));
    // The file is the whole body here, not a form part, so its type comes from the request's own
    // header.
    const Reply created =
        call("POST", QStringLiteral("/object/") + path, s_companyA.token, "\x89PNG", {{"Content-Type", "image/png"}});
    ASSERT_EQ(created.status, 200) << created.body.constData();
    const Reply downloaded = call("GET", QStringLiteral("/object/") + path, s_companyA.token);
    EXPECT_EQ(downloaded.header("Content-Type"), "image/png");
    // No cacheControl came with a raw upload, so there is no max-age as in the form upload.
    EXPECT_EQ(downloaded.header("Cache-Control"), "no-cache");
    EXPECT_TRUE(downloaded.header("Content-Disposition").isEmpty());
    // The download parameter turns an image that would show inline into an attachment with the
    // given name.
    const Reply asFile =
        call("GET", QStringLiteral("/object/") + path + QStringLiteral("?download=foto.png"), s_companyA.token);
    EXPECT_TRUE(asFile.header("Content-Disposition").startsWith("attachment; filename=\"foto.png\""));
}

TEST_F(StorageStack, BucketLimitsRefuseLargeFilesAndOtherTypes)
{
    // The limit is 10 bytes: "0123456789" just fits, and "0123456789A" with its 11 is refused.
    const QString bucket = s_fixtures->createLimitedBucket(10, QStringLiteral("{image/*}"));
    const QByteArray service = s_env->serviceKey;
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QByteArray type;
        QString statusCode; // empty: stored
    };
    // Apart from the first, each case breaks a single rule: the size, the type or the bucket.
    const Case cases[] = {
        {"within the limit", "0123456789", "image/png", {}},
        {"one byte too many", "0123456789A", "image/png", QStringLiteral("413")},
        {"a type the bucket does not take", "x", "text/html", QStringLiteral("415")},
        {"unknown bucket", "x", "image/png", QStringLiteral("404")},
    };
    int index = 0;
    for (const Case &c : cases) {
        // The expected 404 also selects the bucket that does not exist. The running number gives
        // each upload a new name, so none fails as a duplicate.
        const QString target = (c.statusCode == u"404" ? QStringLiteral("no-such-bucket") : bucket) +
                               QStringLiteral("/file-%1").arg(index++);
        // Uploads with the service key, so the limits of the bucket decide and not the rules about
        // company folders.
        const Reply reply = upload(service, target, c.bytes, c.type);
        if (c.statusCode.isEmpty()) {
            EXPECT_EQ(reply.status, 200) << c.name << ": " << reply.body.constData();
        } else {
            EXPECT_EQ(reply.status, 400) << c.name;
            EXPECT_EQ(statusCodeOf(reply), c.statusCode) << c.name << ": " << reply.body.constData();
        }
    }
    // The files go through the API while the bucket still exists. Only then are its rows dropped.
    removeEverything(bucket.toUtf8().constData(), QString());
    s_fixtures->removeBucket(bucket);
}

TEST_F(StorageStack, SignedLinksServeOnlyTheirPathUntilTheyExpire)
{
    const QString objectPath = key(s_companyA, QStringLiteral("note/n1/signed.pdf"));
    const QString other = key(s_companyA, QStringLiteral("note/n1/other.pdf"));
    ASSERT_EQ(upload(s_companyA.token, QStringLiteral("documents/") + objectPath, "signed bytes").status, 200);
    ASSERT_EQ(upload(s_companyA.token, QStringLiteral("documents/") + other, "other bytes").status, 200);

    const Reply signedReply =
        call("POST", QStringLiteral("/object/sign/documents/") + objectPath, s_companyA.token, R"({"expiresIn":60})");
    ASSERT_EQ(signedReply.status, 200) << signedReply.body.constData();
    const QString signedUrl = signedReply.object().value(QStringLiteral("signedURL")).toString();
    ASSERT_TRUE(
        signedUrl.startsWith(QStringLiteral("/object/sign/documents/") + objectPath + QStringLiteral("?token=")));
    // The signed URL is relative to the storage root. It is fetched without an Authorization
    // header, so the link alone has to open the file.
    const Reply fetched = send("GET", s_env->url + QStringLiteral("/storage/v1") + signedUrl);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, "signed bytes");

    const QByteArray token = signedUrl.section(QStringLiteral("?token="), 1).toUtf8();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Signed with the right secret and for the right path, so the expiry one minute ago is the
    // only thing wrong with it.
    const QByteArray expired = signJwt(QJsonObject{{"url", QStringLiteral("documents/") + objectPath},
                                                   {"iat", double(now - 120)},
                                                   {"exp", double(now - 60)}},
                                       s_env->jwtSecret);
    // Path and times are right here, and only the secret differs.
    const QByteArray forged = signJwt(QJsonObject{{"url", QStringLiteral("documents/") + objectPath},
                                                  {"iat", double(now)},
                                                  {"exp", double(now + 60)}},
                                      "not the project secret");
    struct Case
    {
        const char *name;
        QString path;
        QByteArray token;
        QString code;
    };
    // The two codes keep different failures apart. InvalidJWT means that the token itself does not
    // hold, through its age or its signature. InvalidSignature means a genuine token that does not
    // speak for this path, like a session token, which names no path at all.
    const Case cases[] = {
        {"token for another path", other, token, QStringLiteral("InvalidSignature")},
        {"expired token", objectPath, expired, QStringLiteral("InvalidJWT")},
        {"token signed with another secret", objectPath, forged, QStringLiteral("InvalidJWT")},
        {"a user's session token", objectPath, s_companyA.token, QStringLiteral("InvalidSignature")},
    };
    for (const Case &c : cases) {
        const Reply refused = send("GET", s_env->url + QStringLiteral("/storage/v1/object/sign/documents/") + c.path +
                                              QStringLiteral("?token=") + QString::fromUtf8(c.token));
        EXPECT_EQ(refused.status, 400) << c.name;
        EXPECT_EQ(refused.object().value(QStringLiteral("code")).toString(), c.code) << c.name;
        EXPECT_NE(refused.body, "signed bytes") << c.name;
    }

    // Signs several paths in one request. A missing file does not fail the others: the answer has
    // one entry per path, in the order asked, with either a link or an error.
    const Reply many = call(
        "POST", QStringLiteral("/object/sign/documents"), s_companyA.token,
        QJsonDocument(QJsonObject{{"expiresIn", 60}, {"paths", QJsonArray{objectPath, key(s_companyA, "missing.pdf")}}})
            .toJson());
    ASSERT_EQ(many.json().array().size(), 2);
    EXPECT_TRUE(many.json().array()[0].toObject().value(QStringLiteral("error")).isNull());
    EXPECT_TRUE(many.json().array()[1].toObject().value(QStringLiteral("signedURL")).isNull());
    EXPECT_FALSE(many.json().array()[1].toObject().value(QStringLiteral("error")).toString().isEmpty());
}

TEST_F(StorageStack, SignedUploadLinksLetTheirHolderWriteOneObject)
{
    const QString objectKey = key(s_companyA, QStringLiteral("ticket/t3/from-phone.jpg"));
    // The caller's right to write is checked when the link is made, as the refusals at the end of
    // this test show.
    const Reply signedReply =
        call("POST", QStringLiteral("/object/upload/sign/documents/") + objectKey, s_companyA.token);
    ASSERT_EQ(signedReply.status, 200) << signedReply.body.constData();
    const QString url = signedReply.object().value(QStringLiteral("url")).toString();
    ASSERT_TRUE(
        url.startsWith(QStringLiteral("/object/upload/sign/documents/") + objectKey + QStringLiteral("?token=")));

    const QByteArray boundary = "----formdata-undici-0upload";
    const Headers form{{"Content-Type", "multipart/form-data; boundary=" + boundary}};
    // Sent without an Authorization header: the token in the URL is all the holder has.
    const Reply uploaded = send("PUT", s_env->url + QStringLiteral("/storage/v1") + url, form,
                                officialMultipart(boundary, "JPEG bytes", "image/jpeg"));
    ASSERT_EQ(uploaded.status, 200) << uploaded.body.constData();
    EXPECT_EQ(call("GET", QStringLiteral("/object/documents/") + objectKey, s_companyA.token).body, "JPEG bytes");
    // Using the link a second time does not replace the file, since the object already exists.
    EXPECT_EQ(statusCodeOf(send("PUT", s_env->url + QStringLiteral("/storage/v1") + url, form,
                                officialMultipart(boundary, "again", "image/jpeg"))),
              QStringLiteral("409"));

    const QString token = url.section(QStringLiteral("?token="), 1);
    // A link for uploading must not open the same file for reading, although it is signed for that
    // very path.
    const Reply readWithUploadLink = send("GET", s_env->url + QStringLiteral("/storage/v1/object/sign/documents/") +
                                                     objectKey + QStringLiteral("?token=") + token);
    EXPECT_EQ(readWithUploadLink.object().value(QStringLiteral("code")).toString(), QStringLiteral("InvalidSignature"));
    // The token belongs to one path, so it is refused even for a neighbour in the same company's
    // folder.
    const Reply elsewhere = send("PUT",
                                 s_env->url + QStringLiteral("/storage/v1/object/upload/sign/documents/") +
                                     key(s_companyA, QStringLiteral("other.jpg")) + QStringLiteral("?token=") + token,
                                 form, officialMultipart(boundary, "x", "image/jpeg"));
    EXPECT_EQ(elsewhere.object().value(QStringLiteral("code")).toString(), QStringLiteral("InvalidSignature"));

    // No link for a folder the caller could not write to itself.
    EXPECT_EQ(statusCodeOf(call("POST", QStringLiteral("/object/upload/sign/documents/") + key(s_companyA, "b.jpg"),
                                s_companyB.token)),
              QStringLiteral("403"));
    EXPECT_EQ(statusCodeOf(call("POST", QStringLiteral("/object/upload/sign/documents/") + key(s_companyA, "c.jpg"),
                                s_env->publishableKey)),
              QStringLiteral("403"));
}

TEST_F(StorageStack, PublicLinksWorkOnlyForPublicBuckets)
{
    // The same key is used in both buckets, so only the bucket decides whether the public route
    // serves it.
    const QString logo = key(s_companyA, QStringLiteral("logo_1700000000000.png"));
    ASSERT_EQ(upload(s_companyA.token, QStringLiteral("company_logos/") + logo, "logo", "image/png", true).status, 200);
    ASSERT_EQ(upload(s_companyA.token, QStringLiteral("documents/") + logo, "private", "image/png", true).status, 200);

    const Reply publicLogo =
        send("GET", s_env->url + QStringLiteral("/storage/v1/object/public/company_logos/") + logo);
    EXPECT_EQ(publicLogo.status, 200);
    EXPECT_EQ(publicLogo.body, "logo");
    const Reply privateFile = send("GET", s_env->url + QStringLiteral("/storage/v1/object/public/documents/") + logo);
    EXPECT_EQ(privateFile.status, 400);
    // Answered like a missing file, so the reply does not tell that something is stored there.
    EXPECT_EQ(statusCodeOf(privateFile), QStringLiteral("404"));
    EXPECT_NE(privateFile.body, "private");
}

TEST_F(StorageStack, PublicLogosAreReadByPathButListedOnlyByTheirCompany)
{
    const QString logo = key(s_companyA, QStringLiteral("logo_listed.png"));
    ASSERT_EQ(upload(s_companyA.token, QStringLiteral("company_logos/") + logo, "logo", "image/png", true).status, 200);
    const auto namesListedFor = [](const QByteArray &token, const QString &prefix) {
        return namesIn(call("POST", QStringLiteral("/object/list/company_logos"), token,
                            QJsonDocument(QJsonObject{{"prefix", prefix}, {"limit", 100}}).toJson()));
    };
    struct Case
    {
        const char *who;
        QByteArray token;
        QString prefix;
        bool seesLogo;
    };
    // With the company's folder as prefix a listing would show the file name, while at the top of
    // the bucket it would show the folder, named after the company. The check below therefore
    // looks for either.
    const Case cases[] = {
        {"anonymous, the company's folder", s_env->publishableKey, s_companyA.companyId, false},
        {"anonymous, the bucket's top", s_env->publishableKey, QString(), false},
        {"another company", s_companyB.token, s_companyA.companyId, false},
        {"the company", s_companyA.token, s_companyA.companyId, true},
    };
    for (const Case &c : cases) {
        const QStringList names = namesListedFor(c.token, c.prefix);
        EXPECT_EQ(names.contains(QStringLiteral("logo_listed.png")) || names.contains(s_companyA.companyId), c.seesLogo)
            << c.who << ": " << names.join(u',').toStdString();
    }
    // The public route still serves the logo without a token to anyone who knows its path.
    const Reply byPath = send("GET", s_env->url + QStringLiteral("/storage/v1/object/public/company_logos/") + logo);
    EXPECT_EQ(byPath.status, 200);
    EXPECT_EQ(byPath.body, "logo");
}

TEST_F(StorageStack, ObjectFilesAreReadableOnlyByTheGatewayUser)
{
    const QString path = QStringLiteral("documents/") + key(s_companyA, QStringLiteral("private/mode.pdf"));
    const Reply created = upload(s_companyA.token, path, "%PDF-1 mode");
    ASSERT_EQ(created.status, 200) << created.body.constData();
    const QString id = created.object().value(QStringLiteral("Id")).toString();
    const QString root = QDir(s_env->dir).filePath(QStringLiteral("storage"));
    // A file is stored under its id in a folder named after the id's first two characters: an id
    // that starts with "3fa8" lies in objects/3f.
    const QString file = QDir(root).filePath(QStringLiteral("objects/") + id.left(2) + u'/' + id);
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto otherBits = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // QFileInfo also reports bits for the current user. The mask leaves them out, so the
    // comparison is between owner bits and those of everyone else.
    EXPECT_EQ(QFileInfo(file).permissions() & (ownerOnly | otherBits), ownerOnly);
    // For folders only the bits of others are checked, because the owner needs the execute bit to
    // enter them.
    for (const QString &folder : {root, QDir(root).filePath(QStringLiteral("objects")), QFileInfo(file).path(),
                                  QDir(root).filePath(QStringLiteral("tmp"))}) {
        EXPECT_EQ(QFileInfo(folder).permissions() & otherBits, QFileDevice::Permissions()) << folder.toStdString();
    }
}

TEST_F(StorageStack, RemoveManyReturnsOnlyWhatExisted)
{
    const QString first = key(s_companyA, QStringLiteral("remove/a.txt"));
    const QString second = key(s_companyA, QStringLiteral("remove/b.txt"));
    ASSERT_EQ(upload(s_companyA.token, QStringLiteral("documents/") + first, "a", "text/plain").status, 200);
    ASSERT_EQ(upload(s_companyA.token, QStringLiteral("documents/") + second, "b", "text/plain").status, 200);
    // Names three files of which two exist. The same body is sent again later, when none of them
    // does.
    const QByteArray body =
        QJsonDocument(QJsonObject{{"prefixes", QJsonArray{first, second, key(s_companyA, "remove/none.txt")}}})
            .toJson();

    const Reply removed = call("DELETE", QStringLiteral("/object/documents"), s_companyA.token, body);
    ASSERT_EQ(removed.status, 200) << removed.body.constData();
    // Sorted because the order of the answer is not part of what is tested.
    QStringList names = namesIn(removed);
    names.sort();
    EXPECT_EQ(names, QStringList({first, second}));
    EXPECT_EQ(statusCodeOf(call("GET", QStringLiteral("/object/documents/") + first, s_companyA.token)),
              QStringLiteral("404"));
    // Deleting by list treats missing files as nothing to do and answers with an empty array.
    // Deleting a single path, below, reports 404 instead.
    EXPECT_TRUE(call("DELETE", QStringLiteral("/object/documents"), s_companyA.token, body).json().array().isEmpty());

    const QString single = key(s_companyA, QStringLiteral("remove/c.txt"));
    ASSERT_EQ(upload(s_companyA.token, QStringLiteral("documents/") + single, "c", "text/plain").status, 200);
    EXPECT_EQ(call("DELETE", QStringLiteral("/object/documents/") + single, s_companyA.token).status, 200);
    EXPECT_EQ(statusCodeOf(call("DELETE", QStringLiteral("/object/documents/") + single, s_companyA.token)),
              QStringLiteral("404"));
}

// A delete or a move that finds nothing or fails ends its transaction and gives its connection back whole: after each
// kind, many times over, the requests of a gateway with two connections are still served by the connection they had
// before, never by one opened anew because those writes left theirs in an open transaction to be thrown away.
TEST_F(StorageStack, WritesThatFindNothingOrFailKeepTheirConnection)
{
    const SecondGateway small(*s_env, {{QStringLiteral("KORVAN_GATEWAY_THREADS"), QStringLiteral("1")},
                                       {QStringLiteral("KORVAN_GATEWAY_POOL_SIZE"), QStringLiteral("2")},
                                       {QStringLiteral("KORVAN_GATEWAY_POOL_RESERVE"), QStringLiteral("0")}});
    ASSERT_TRUE(small.running());
    const StackClient client(*small.env());
    // Answers which database connection served the request, as text. Equal answers before and
    // after a case mean that the connection was kept.
    const auto servingBackend = [&client] {
        const Reply reply = client.rest("GET", QStringLiteral("rpc/attack_test_backend_pid"));
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.body.toStdString();
    };
    const QString source = key(s_companyA, QStringLiteral("kept-connection/source.txt"));
    const QString taken = key(s_companyA, QStringLiteral("kept-connection/taken.txt"));
    const QString missing = key(s_companyA, QStringLiteral("kept-connection/never-here.txt"));
    for (const QString &object : {source, taken})
        ASSERT_EQ(upload(s_companyA.token, QStringLiteral("documents/") + object, "x", "text/plain").status, 200);
    // Bucket and keys travel in the body, so the path of a move is the same for each case.
    const auto move = [](const QString &from, const QString &to) {
        return QJsonDocument(QJsonObject{{"bucketId", "documents"}, {"sourceKey", from}, {"destinationKey", to}})
            .toJson();
    };
    struct Case
    {
        const char *what;
        QByteArray method;
        QString path;
        QByteArray body;
        QString status;
    };
    // Each case stops for a reason of its own: nothing to delete, nothing to move, a destination
    // already taken, or a folder the caller may not write to. None of them changes anything, so
    // all can be repeated.
    const Case cases[] = {
        {"a delete of nothing", "DELETE", QStringLiteral("/object/documents/") + missing, {}, QStringLiteral("404")},
        {"a move of nothing", "POST", QStringLiteral("/object/move"), move(missing, source + QStringLiteral(".moved")),
         QStringLiteral("404")},
        {"a move onto an object", "POST", QStringLiteral("/object/move"), move(source, taken), QStringLiteral("409")},
        {"a move into another company's folder", "POST", QStringLiteral("/object/move"),
         move(source, key(s_companyB, QStringLiteral("stolen.txt"))), QStringLiteral("403")},
    };
    for (const Case &c : cases) {
        const std::string before = servingBackend();
        // Ten rounds against a pool of two connections, so losing one each time would soon use up
        // both.
        for (int i = 0; i < 10; ++i) {
            // Sent directly rather than with call, which would go to the main gateway instead of
            // the small one.
            const Reply reply =
                send(c.method, small.url() + QStringLiteral("/storage/v1") + c.path,
                     {{"Authorization", "Bearer " + s_companyA.token}, {"Content-Type", "application/json"}}, c.body);
            ASSERT_EQ(statusCodeOf(reply), c.status) << c.what << ": " << reply.body.constData();
        }
        EXPECT_EQ(servingBackend(), before) << c.what;
    }
}

TEST_F(StorageStack, ListShowsOneLevelWithFolders)
{
    const QString folder = key(s_companyA, QStringLiteral("listing"));
    // The names cover a file before and after the folders in the alphabet, a folder with a
    // subfolder, and two folders where one name begins with the other.
    for (const QString &name :
         {QStringLiteral("one.txt"), QStringLiteral("sub/two.txt"), QStringLiteral("sub/deeper/x.txt"),
          QStringLiteral("sub2/three.txt"), QStringLiteral("zeta.txt")})
        ASSERT_EQ(
            upload(s_companyA.token, QStringLiteral("documents/") + folder + u'/' + name, "x", "text/plain").status,
            200);

    const auto list = [&](QJsonObject body) {
        body.insert(QStringLiteral("prefix"), folder);
        return call("POST", QStringLiteral("/object/list/documents"), s_companyA.token, QJsonDocument(body).toJson());
    };
    const Reply all = list({});
    ASSERT_EQ(all.status, 200) << all.body.constData();
    // A folder appears once, however many files lie below it: "sub" holds two and still gives one
    // entry.
    EXPECT_EQ(namesIn(all), QStringList({"one.txt", "sub", "sub2", "zeta.txt"}));
    const QJsonArray items = all.json().array();
    EXPECT_FALSE(items[0].toObject().value(QStringLiteral("id")).isNull());
    // Folders have no row of their own, hence the null id. removeEverything tells them from files
    // in the same way.
    EXPECT_TRUE(items[1].toObject().value(QStringLiteral("id")).isNull());
    EXPECT_TRUE(items[1].toObject().value(QStringLiteral("metadata")).isNull());

    struct Case
    {
        QJsonObject body;
        QStringList names;
    };
    // From "one.txt", "sub", "sub2", "zeta.txt" an offset of 1 skips the first and a limit of 2
    // keeps "sub" and "sub2". The search finds both names that begin with "sub".
    const Case cases[] = {
        {QJsonObject{{"limit", 2}, {"offset", 1}}, {"sub", "sub2"}},
        {QJsonObject{{"search", "sub"}}, {"sub", "sub2"}},
        {QJsonObject{{"sortBy", QJsonObject{{"column", "name"}, {"order", "desc"}}}},
         {"zeta.txt", "sub2", "sub", "one.txt"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(namesIn(list(c.body)), c.names) << QJsonDocument(c.body).toJson().constData();
    // A prefix that ends in a slash lists the inside of that folder, again one level deep:
    // "deeper" appears, its "x.txt" does not.
    EXPECT_EQ(namesIn(call("POST", QStringLiteral("/object/list/documents"), s_companyA.token,
                           QJsonDocument(QJsonObject{{"prefix", folder + QStringLiteral("/sub/")}}).toJson())),
              QStringList({"deeper", "two.txt"}));
}

TEST_F(StorageStack, MoveAndCopy)
{
    const QString source = key(s_companyA, QStringLiteral("transfer/source.txt"));
    const QString copied = key(s_companyA, QStringLiteral("transfer/copied.txt"));
    const QString moved = key(s_companyA, QStringLiteral("transfer/moved.txt"));
    ASSERT_EQ(upload(s_companyA.token, QStringLiteral("documents/") + source, "payload", "text/plain").status, 200);

    // Without a target bucket the field is left out, and the object stays in the bucket it came
    // from.
    const auto transfer = [&](const char *operation, const QString &from, const QString &to,
                              const QString &toBucket = {}) {
        QJsonObject body{{"bucketId", "documents"}, {"sourceKey", from}, {"destinationKey", to}};
        if (!toBucket.isEmpty())
            body.insert(QStringLiteral("destinationBucket"), toBucket);
        return call("POST", QStringLiteral("/object/") + QLatin1String(operation), s_companyA.token,
                    QJsonDocument(body).toJson());
    };
    const Reply copyReply = transfer("copy", source, copied);
    ASSERT_EQ(copyReply.status, 200) << copyReply.body.constData();
    EXPECT_EQ(copyReply.object().value(QStringLiteral("Key")).toString(), QStringLiteral("documents/") + copied);
    EXPECT_EQ(call("GET", QStringLiteral("/object/documents/") + copied, s_companyA.token).body, "payload");
    // A copy must leave the source readable.
    EXPECT_EQ(call("GET", QStringLiteral("/object/documents/") + source, s_companyA.token).body, "payload");

    // The refused move must also leave "copied" in place, because the next step moves it.
    EXPECT_EQ(statusCodeOf(transfer("move", copied, source)), QStringLiteral("409"));
    const Reply moveReply = transfer("move", copied, moved);
    ASSERT_EQ(moveReply.status, 200) << moveReply.body.constData();
    EXPECT_EQ(statusCodeOf(call("GET", QStringLiteral("/object/documents/") + copied, s_companyA.token)),
              QStringLiteral("404"));
    EXPECT_EQ(call("GET", QStringLiteral("/object/documents/") + moved, s_companyA.token).body, "payload");

    // The same key is free in another bucket, so only the bucket changes.
    const Reply acrossBuckets = transfer("copy", source, source, QStringLiteral("company_documents"));
    EXPECT_EQ(acrossBuckets.status, 200) << acrossBuckets.body.constData();
    EXPECT_EQ(call("GET", QStringLiteral("/object/company_documents/") + source, s_companyA.token).body, "payload");

    // Into a folder of a company the caller does not belong to.
    EXPECT_EQ(statusCodeOf(transfer("move", moved, key(s_companyB, QStringLiteral("stolen.txt")))),
              QStringLiteral("403"));
    EXPECT_EQ(statusCodeOf(transfer("copy", moved, key(s_companyB, QStringLiteral("stolen.txt")))),
              QStringLiteral("403"));
}

TEST_F(StorageStack, AnotherCompanyReachesNothing)
{
    const QString objectKey = key(s_companyA, QStringLiteral("ticket/t7/secret.pdf"));
    const QString path = QStringLiteral("documents/") + objectKey;
    ASSERT_EQ(upload(s_companyA.token, path, "secret of A").status, 200);
    const QByteArray prefixes = QJsonDocument(QJsonObject{{"prefixes", QJsonArray{objectKey}}}).toJson();
    // The destination lies in B's own folder, where B may write, so a refusal can come only from
    // the source.
    const QByteArray transferBody = QJsonDocument(QJsonObject{{"bucketId", "documents"},
                                                              {"sourceKey", objectKey},
                                                              {"destinationKey", key(s_companyB, "taken.pdf")}})
                                        .toJson();

    struct Case
    {
        const char *name;
        QByteArray token;
        // Takes the token as an argument, so the same request can be tried by different callers.
        std::function<Reply(const QByteArray &)> attempt;
        QString expected; // the statusCode in the body, or "[]" for an empty list
    };
    const auto get = [&](const QString &route) {
        // Captures the route by value, because the returned function is called after the parameter
        // is gone.
        return [route](const QByteArray &t) { return call("GET", route, t); };
    };
    const auto post = [&](const QString &route, const QByteArray &body) {
        return [route, body](const QByteArray &t) { return call("POST", route, t, body); };
    };
    const QByteArray anon = s_env->publishableKey;
    const QByteArray b = s_companyB.token;
    const QByteArray list = QJsonDocument(QJsonObject{{"prefix", s_companyA.companyId}}).toJson();
    // The expected codes follow a pattern. What B or an anonymous caller may not see is answered
    // as missing with 404, a listing or a delete by list comes back empty, and writing into A's
    // folder gives 403, as does a request without a valid token.
    const Case cases[] = {
        {"B downloads", b, get(QStringLiteral("/object/") + path), "404"},
        {"B downloads (authenticated)", b, get(QStringLiteral("/object/authenticated/") + path), "404"},
        {"B reads info", b, get(QStringLiteral("/object/info/") + path), "404"},
        {"B lists A's folder", b, post(QStringLiteral("/object/list/documents"), list), "[]"},
        {"B overwrites", b, [&](const QByteArray &t) { return upload(t, path, "by B", "application/pdf", true); },
         "403"},
        {"B uploads into A's folder", b, [&](const QByteArray &t) { return upload(t, path + ".new", "by B"); }, "403"},
        {"B deletes", b, [&](const QByteArray &t) { return call("DELETE", QStringLiteral("/object/") + path, t); },
         "404"},
        {"B deletes by list", b,
         [&](const QByteArray &t) { return call("DELETE", QStringLiteral("/object/documents"), t, prefixes); }, "[]"},
        {"B signs", b, post(QStringLiteral("/object/sign/") + path, R"({"expiresIn":60})"), "404"},
        {"B moves", b, post(QStringLiteral("/object/move"), transferBody), "404"},
        {"B copies", b, post(QStringLiteral("/object/copy"), transferBody), "404"},
        {"anon downloads", anon, get(QStringLiteral("/object/") + path), "404"},
        {"anon lists", anon, post(QStringLiteral("/object/list/documents"), list), "[]"},
        {"anon uploads", anon, [&](const QByteArray &t) { return upload(t, path + ".anon", "by anon"); }, "403"},
        {"anon deletes", anon,
         [&](const QByteArray &t) { return call("DELETE", QStringLiteral("/object/") + path, t); }, "404"},
        {"no credentials at all", QByteArray(), get(QStringLiteral("/object/") + path), "403"},
        {"a forged token", signJwt(QJsonObject{{"sub", s_companyA.userId}, {"role", "authenticated"}}, "guess"),
         get(QStringLiteral("/object/") + path), "403"},
    };
    for (const Case &c : cases) {
        const Reply reply = c.attempt(c.token);
        if (c.expected == u"[]") {
            EXPECT_EQ(reply.status, 200) << c.name;
            // isArray is checked too, since array() also gives an empty array for a body that is
            // something else.
            EXPECT_TRUE(reply.json().isArray() && reply.json().array().isEmpty())
                << c.name << ": " << reply.body.constData();
        } else {
            EXPECT_EQ(reply.status, 400) << c.name;
            EXPECT_EQ(statusCodeOf(reply), c.expected) << c.name << ": " << reply.body.constData();
        }
    }
    // After all the attempts A still reads the original bytes, so neither the overwrite nor the
    // deletes had an effect behind their answers.
    EXPECT_EQ(call("GET", QStringLiteral("/object/") + path, s_companyA.token).body, "secret of A");
    // B can read its own folder, so a 404 here means that neither the move nor the copy left a
    // file there.
    EXPECT_EQ(statusCodeOf(
                  call("GET", QStringLiteral("/object/documents/") + key(s_companyB, "taken.pdf"), s_companyB.token)),
              QStringLiteral("404"));
}

TEST_F(StorageStack, PathTraversalIsRefusedAndWritesNothing)
{
    const QByteArray company = s_companyA.companyId.toUtf8();
    // A random name, so a match on disk or in the database can come only from this test.
    const QByteArray marker = "escape-" + QUuid::createUuid().toString(QUuid::Id128).toUtf8();
    // The same idea in different spellings: plain and percent-encoded dots, encoded slashes,
    // encoded and literal backslashes, a NUL byte, an empty folder name, and dots in the place of
    // the bucket.
    const QByteArray targets[] = {
        "/storage/v1/object/documents/" + company + "/../../../" + marker,
        "/storage/v1/object/documents/" + company + "/%2e%2e/%2E%2E/" + marker,
        "/storage/v1/object/documents/" + company + "/..%2f..%2f" + marker,
        "/storage/v1/object/documents/" + company + "/%5c..%5c" + marker,
        "/storage/v1/object/documents/" + company + "/a\\..\\" + marker,
        "/storage/v1/object/documents/" + company + "/" + marker + "%00.pdf",
        "/storage/v1/object/documents/" + company + "//" + marker,
        "/storage/v1/object/%2e%2e/" + company + "/" + marker,
    };
    for (const QByteArray &target : targets) {
        // Reading is tried as well as writing, because both turn the path into an object name.
        for (const QByteArray method : {"POST", "GET"}) {
            const Reply reply = sendRaw(*s_env, method, target, s_companyA.token);
            EXPECT_EQ(reply.status, 400) << method.constData() << ' ' << target.constData();
            EXPECT_EQ(statusCodeOf(reply), QStringLiteral("400"))
                << method.constData() << ' ' << target.constData() << ": " << reply.body.constData();
        }
    }
    const QDir stack(s_env->dir);
    // The places where the file could land if the steps upwards were followed: the stack's folder,
    // its storage folder and the root of the file system.
    for (const QString &candidate : {stack.filePath(QString::fromUtf8(marker)),
                                     stack.filePath(QStringLiteral("storage/") + QString::fromUtf8(marker)),
                                     QDir(QDir::rootPath()).filePath(QString::fromUtf8(marker))})
        EXPECT_FALSE(QFileInfo::exists(candidate)) << candidate.toStdString();
    // No row may carry the name either, which would point to an upload that was accepted under
    // some other path.
    EXPECT_EQ(s_fixtures->countObjectsNamedLike(QString::fromUtf8(marker)), 0);
}

} // namespace
