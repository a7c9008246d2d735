// Previews of photos against the running stack: stored beside the photo once its upload is answered, named by its
// attachment row whether the row or the preview comes first, readable only by whoever reads the photo, renewed with
// a rotated copy, moved with the photo and deleted with it, even while being stored. Files that are no photos get none, and a
// photo overwritten by one loses its own.

#include "parallel_requests.h"
#include "stack_client.h"
#include "superuser_session.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QTransform>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

namespace {

QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes;
}

// A camera-sized picture with detail in it, so that its file weighs what a photo's does.
QImage cameraPicture()
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x ^ y) % 256));
    return image;
}

class PhotoPreviewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KORVAN_USE_STACK(stack);
        env = stack;
        mine = StackAdmin(env).createTenant(QStringLiteral("previewmine"));
        theirs = StackAdmin(env).createTenant(QStringLiteral("previewtheirs"));
        ticketId = StackAdmin(env)
                       .insert(QStringLiteral("tickets"), {{"company_id", mine.companyId}})
                       .value(QStringLiteral("id"))
                       .toString();
    }

    // Where the program puts a ticket's file: "<company>/ticket/<ticket>/<milliseconds>_<name>".
    [[nodiscard]] QString keyFor(const QString &fileName) const
    {
        static qint64 last = 0;
        last = qMax(last + 1, QDateTime::currentMSecsSinceEpoch());
        return mine.companyId + QStringLiteral("/ticket/") + ticketId + u'/' + QString::number(last) + u'_' + fileName;
    }

    Reply storeObject(const QString &key, const QByteArray &bytes, const QByteArray &type) const
    {
        const Headers headers =
            StackClient(env).headers(mine.user.accessToken) + Headers{{"Content-Type", type}, {"x-upsert", "true"}};
        return send("POST", env.url + QStringLiteral("/storage/v1/object/documents/") + key, headers, bytes);
    }

    Reply readObject(const QString &key, const QByteArray &token) const
    {
        return send("GET", env.url + QStringLiteral("/storage/v1/object/documents/") + key,
                    StackClient(env).headers(token));
    }

    // The row the program writes once the object is stored; returned as stored.
    QJsonObject registerFile(const QString &key, const QString &name, const QString &extension, qint64 size) const
    {
        const QJsonObject row{{"company_id", mine.companyId}, {"ticket_id", ticketId},     {"name", name},
                              {"extension", extension},       {"file_size", double(size)}, {"storage_path", key}};
        const Reply inserted = StackClient(env).rest("POST", QStringLiteral("/attachments"), mine.user.accessToken,
                                                     QJsonDocument(row).toJson(QJsonDocument::Compact),
                                                     {{"Prefer", "return=representation"}});
        EXPECT_EQ(inserted.status, 201) << inserted.body.toStdString();
        return inserted.json().array().at(0).toObject();
    }

    // Uploads a photo and registers it, as the program does; returns its row once it names the photo's preview.
    QJsonObject uploadPhoto(const QImage &picture, const QString &fileName)
    {
        const QByteArray bytes = jpeg(picture);
        const QString key = keyFor(fileName);
        const Reply stored = storeObject(key, bytes, "image/jpeg");
        EXPECT_EQ(stored.status, 200) << stored.body.toStdString();
        const QJsonObject row = registerFile(key, fileName.section(u'.', 0, 0), QStringLiteral("jpg"), bytes.size());
        return rowOncePreviewed(row.value(QStringLiteral("id")).toString());
    }

    [[nodiscard]] QJsonObject rowOf(const QString &id) const
    {
        const QJsonArray rows = StackAdmin(env).select(QStringLiteral("attachments"), QStringLiteral("id"), id);
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }

    // The attachment row once it names a preview: the preview is made after the upload's answer. The row as it
    // is when none came.
    [[nodiscard]] QJsonObject rowOncePreviewed(const QString &id) const
    {
        QJsonObject row;
        waitUntil([&] {
            row = rowOf(id);
            return row.value(QStringLiteral("thumbnail_path")).isString();
        });
        return row;
    }

    StackFacts env;
    TestTenant mine;
    TestTenant theirs;
    QString ticketId;
};

QString text(const QJsonObject &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

QSize pictureSize(const QByteArray &bytes)
{
    return QImage::fromData(bytes).size();
}

TEST_F(PhotoPreviewsTest, AnUploadedPhotosRowNamesASmallPreviewOnlyItsCompanyReads)
{
    const QByteArray photo = jpeg(cameraPicture());
    const QJsonObject row = uploadPhoto(cameraPicture(), QStringLiteral("foto.jpg"));
    const QString preview = text(row, "thumbnail_path");
    ASSERT_EQ(preview, text(row, "storage_path") + QStringLiteral(".preview.jpg"));
    EXPECT_TRUE(row.value(QStringLiteral("cropped_storage_path")).isNull());

    const Reply read = readObject(preview, mine.user.accessToken);
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.header("content-type"), "image/jpeg");
    EXPECT_EQ(pictureSize(read.body), QSize(400, 300));
    EXPECT_LT(read.body.size(), photo.size() / 10);

    EXPECT_NE(readObject(preview, theirs.user.accessToken).status, 200);
    EXPECT_NE(readObject(preview, env.publishableKey).status, 200);
    const Reply signedForThem =
        send("POST", env.url + QStringLiteral("/storage/v1/object/sign/documents/") + preview,
             StackClient(env).headers(theirs.user.accessToken) + Headers{{"Content-Type", "application/json"}},
             R"({"expiresIn":60})");
    EXPECT_NE(signedForThem.status, 200);
}

TEST_F(PhotoPreviewsTest, AFileFromAPhoneGetsItsPreviewToo)
{
    const Reply link = callFunction(
        env, QStringLiteral("upload_link"),
        {{"company_id", mine.companyId}, {"parent_type", "ticket"}, {"parent_id", ticketId}}, mine.user.accessToken);
    ASSERT_EQ(link.status, 200) << link.body.toStdString();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), link.object().value(QStringLiteral("token")).toString());
    query.addQueryItem(QStringLiteral("name"), QStringLiteral("dal telefono.jpg"));
    const Reply sent =
        send("POST", env.url + QStringLiteral("/functions/v1/upload_attachment?") + query.toString(QUrl::FullyEncoded),
             {{"Content-Type", "application/octet-stream"}}, jpeg(cameraPicture()));
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();

    const QJsonObject row = rowOncePreviewed(sent.object().value(QStringLiteral("id")).toString());
    const QString preview = text(row, "thumbnail_path");
    EXPECT_EQ(preview, text(row, "storage_path") + QStringLiteral(".preview.jpg"));
    EXPECT_EQ(pictureSize(readObject(preview, mine.user.accessToken).body), QSize(400, 300));
}

// The preview is made after the photo's answer, so the program's row may come before it or after it.
TEST_F(PhotoPreviewsTest, ARowTakesItsPhotosPreviewWhicheverComesFirst)
{
    const QByteArray bytes = jpeg(cameraPicture());
    const QString rowFirst = keyFor(QStringLiteral("prima la riga.jpg"));
    const QString id =
        registerFile(rowFirst, QStringLiteral("prima la riga"), QStringLiteral("jpg"), bytes.size())["id"].toString();
    ASSERT_EQ(storeObject(rowFirst, bytes, "image/jpeg").status, 200);
    EXPECT_EQ(text(rowOncePreviewed(id), "thumbnail_path"), rowFirst + QStringLiteral(".preview.jpg"));

    const QString previewFirst = keyFor(QStringLiteral("prima l'anteprima.jpg"));
    ASSERT_EQ(storeObject(previewFirst, bytes, "image/jpeg").status, 200);
    const QString preview = previewFirst + QStringLiteral(".preview.jpg");
    ASSERT_TRUE(waitUntil([&] { return readObject(preview, mine.user.accessToken).status == 200; }));
    const QJsonObject row =
        registerFile(previewFirst, QStringLiteral("prima l'anteprima"), QStringLiteral("jpg"), bytes.size());
    EXPECT_EQ(text(row, "thumbnail_path"), preview);
}

TEST_F(PhotoPreviewsTest, ARotatedCopyBringsItsOwnPreviewAndADeletedPhotoTakesItsPreviewAlong)
{
    const QJsonObject row = uploadPhoto(cameraPicture(), QStringLiteral("scan.jpg"));
    const QString firstPhoto = text(row, "storage_path");
    const QString firstPreview = text(row, "thumbnail_path");

    // The program's rotation: a new object beside the old one, then the row pointed at it.
    const QByteArray turned = jpeg(cameraPicture().transformed(QTransform().rotate(90)));
    const QString rotatedKey = keyFor(QStringLiteral("scan.jpg"));
    ASSERT_EQ(storeObject(rotatedKey, turned, "image/jpeg").status, 200);
    const Reply patched = StackClient(env).rest(
        "PATCH", QStringLiteral("/attachments?id=eq.") + text(row, "id"), mine.user.accessToken,
        QJsonDocument(QJsonObject{{"storage_path", rotatedKey}, {"file_size", double(turned.size())}})
            .toJson(QJsonDocument::Compact),
        {{"Prefer", "return=representation"}});
    ASSERT_EQ(patched.status, 200) << patched.body.toStdString();
    const QString rotatedPreview = text(rowOncePreviewed(text(row, "id")), "thumbnail_path");
    EXPECT_EQ(rotatedPreview, rotatedKey + QStringLiteral(".preview.jpg"));
    EXPECT_EQ(pictureSize(readObject(rotatedPreview, mine.user.accessToken).body), QSize(300, 400));

    // A rename leaves the preview alone.
    const Reply renamed =
        StackClient(env).rest("PATCH", QStringLiteral("/attachments?id=eq.") + text(row, "id"), mine.user.accessToken,
                              R"({"name":"scansione"})", {{"Prefer", "return=representation"}});
    EXPECT_EQ(text(renamed.json().array().at(0).toObject(), "thumbnail_path"), rotatedPreview);

    // The photo left behind by the rotation, removed by itself, takes its preview with it.
    const Reply removedOld = send("DELETE", env.url + QStringLiteral("/storage/v1/object/documents/") + firstPhoto,
                                  StackClient(env).headers(mine.user.accessToken));
    EXPECT_EQ(removedOld.status, 200) << removedOld.body.toStdString();
    EXPECT_NE(readObject(firstPreview, mine.user.accessToken).status, 200);

    // The program's deletion: the row, then its objects in one request. Another company removes nothing.
    const QByteArray both = QJsonDocument(QJsonObject{{"prefixes", QJsonArray{rotatedKey}}}).toJson();
    Headers json{{"Content-Type", "application/json"}};
    const Reply refused = send("DELETE", env.url + QStringLiteral("/storage/v1/object/documents"),
                               StackClient(env).headers(theirs.user.accessToken) + json, both);
    EXPECT_EQ(refused.json().array().size(), 0) << refused.body.toStdString();
    EXPECT_EQ(readObject(rotatedPreview, mine.user.accessToken).status, 200);

    const Reply removed = send("DELETE", env.url + QStringLiteral("/storage/v1/object/documents"),
                               StackClient(env).headers(mine.user.accessToken) + json, both);
    ASSERT_EQ(removed.status, 200) << removed.body.toStdString();
    EXPECT_EQ(removed.json().array().size(), 1) << "the answer lists what was asked for";
    EXPECT_NE(readObject(rotatedKey, mine.user.accessToken).status, 200);
    EXPECT_NE(readObject(rotatedPreview, mine.user.accessToken).status, 200);
}

// A move keeps the photo's file and its id, so its preview goes with it rather than being made again; a copy is a
// photo of its own and gets its own.
TEST_F(PhotoPreviewsTest, AMovedPhotoTakesItsPreviewAlongAndACopyGetsItsOwn)
{
    const QJsonObject row = uploadPhoto(cameraPicture(), QStringLiteral("spostata.jpg"));
    const QString oldPreview = text(row, "thumbnail_path");
    ASSERT_FALSE(oldPreview.isEmpty());
    const auto transfer = [this](const char *how, const QString &from, const QString &to) {
        const QJsonObject body{{"bucketId", "documents"}, {"sourceKey", from}, {"destinationKey", to}};
        return send("POST", env.url + QStringLiteral("/storage/v1/object/") + QLatin1String(how),
                    StackClient(env).headers(mine.user.accessToken) + Headers{{"Content-Type", "application/json"}},
                    QJsonDocument(body).toJson(QJsonDocument::Compact));
    };

    const QString movedKey = keyFor(QStringLiteral("spostata.jpg"));
    const Reply moved = transfer("move", text(row, "storage_path"), movedKey);
    ASSERT_EQ(moved.status, 200) << moved.body.toStdString();
    const QString movedPreview = movedKey + QStringLiteral(".preview.jpg");
    EXPECT_EQ(pictureSize(readObject(movedPreview, mine.user.accessToken).body), QSize(400, 300));
    EXPECT_NE(readObject(oldPreview, mine.user.accessToken).status, 200);
    // The row of the old key no longer names a preview that is gone; pointed at the new key, it takes the moved one.
    EXPECT_TRUE(rowOf(text(row, "id")).value(QStringLiteral("thumbnail_path")).isNull());
    const Reply pointed =
        StackClient(env).rest("PATCH", QStringLiteral("/attachments?id=eq.") + text(row, "id"), mine.user.accessToken,
                              QJsonDocument(QJsonObject{{"storage_path", movedKey}}).toJson(QJsonDocument::Compact),
                              {{"Prefer", "return=representation"}});
    ASSERT_EQ(pointed.status, 200) << pointed.body.toStdString();
    EXPECT_EQ(text(pointed.json().array().at(0).toObject(), "thumbnail_path"), movedPreview);

    const QString copiedKey = keyFor(QStringLiteral("copiata.jpg"));
    const Reply copied = transfer("copy", movedKey, copiedKey);
    ASSERT_EQ(copied.status, 200) << copied.body.toStdString();
    const QString copiedPreview = copiedKey + QStringLiteral(".preview.jpg");
    EXPECT_TRUE(waitUntil([&] { return readObject(copiedPreview, mine.user.accessToken).status == 200; }));
    EXPECT_EQ(pictureSize(readObject(movedPreview, mine.user.accessToken).body), QSize(400, 300));
}

TEST_F(PhotoPreviewsTest, FilesThatAreNoPhotosGetNoPreviewAndNoError)
{
    struct Case
    {
        QString fileName;
        QByteArray type;
        QByteArray bytes;
    };
    const Case cases[] = {
        {QStringLiteral("fattura.pdf"), "application/pdf", QByteArray("%PDF-1.4\n%%EOF\n")},
        {QStringLiteral("rotta.jpg"), "image/jpeg", QByteArray("\xff\xd8\xff\xe0") + QByteArray(4000, '\x17')},
        {QStringLiteral("disegno.svg"), "image/svg+xml",
         QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="900" height="900"/>)")},
    };
    QStringList ids;
    for (const Case &c : cases) {
        const QString key = keyFor(c.fileName);
        const Reply stored = storeObject(key, c.bytes, c.type);
        ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
        const QJsonObject row =
            registerFile(key, c.fileName.section(u'.', 0, 0), c.fileName.section(u'.', 1), c.bytes.size());
        ids.append(text(row, "id"));
    }
    // By the time a photo sent after them has its preview, theirs would have come.
    (void)uploadPhoto(cameraPicture(), QStringLiteral("dopo.jpg"));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.fileName.toStdString());
        const QJsonArray rows = StackAdmin(env).select(QStringLiteral("attachments"), QStringLiteral("id"), ids[i]);
        ASSERT_EQ(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        EXPECT_TRUE(row.value(QStringLiteral("thumbnail_path")).isNull()) << text(row, "thumbnail_path").toStdString();
        const QString key = text(row, "storage_path");
        EXPECT_NE(readObject(key + QStringLiteral(".preview.jpg"), mine.user.accessToken).status, 200);
        EXPECT_EQ(readObject(key, mine.user.accessToken).body, c.bytes);
    }
}

// The deletion waits for the photo's row, which the preview's store holds locked; the preview stored meanwhile still
// goes with the photo. The store is held where it names the preview in the photo's attachment row, which the test
// keeps locked until the deletion waits too.
TEST_F(PhotoPreviewsTest, APhotoDeletedWhileItsPreviewIsStoredTakesItAlong)
{
    const QByteArray bytes = jpeg(cameraPicture());
    const QString key = keyFor(QStringLiteral("cancellata.jpg"));
    const QString id =
        registerFile(key, QStringLiteral("cancellata"), QStringLiteral("jpg"), bytes.size())["id"].toString();
    SuperuserSession locker(env);
    SuperuserSession db(env);
    ASSERT_TRUE(locker.isOpen() && db.isOpen());
    const QString lockerPid = locker.query("select pg_backend_pid()")[0][0];
    locker.query("begin");
    locker.query("select 1 from public.attachments where id = $1 for update", {id});
    const auto waiting = [&db](const QByteArray &condition, const QStringList &parameters = {}) {
        return db
            .query("select count(*) from pg_stat_activity where pid <> pg_backend_pid() and " + condition, parameters)
            .at(0)
            .at(0)
            .toInt();
    };

    ASSERT_EQ(storeObject(key, bytes, "image/jpeg").status, 200);
    ASSERT_TRUE(waitUntil([&] { return waiting("$1::int = any(pg_blocking_pids(pid))", {lockerPid}) > 0; }));
    ParallelRequests deletion;
    deletion.start("DELETE", env.url + QStringLiteral("/storage/v1/object/documents/") + key,
                   StackClient(env).headers(mine.user.accessToken));
    EXPECT_TRUE(waitUntil(
        [&] { return waiting("wait_event_type = 'Lock' and query like '%delete from storage.objects%'") > 0; }));
    locker.query("rollback");
    deletion.waitAll(10000);

    EXPECT_EQ(deletion.answer(0).status, 200) << deletion.answer(0).body.constData();
    const QString preview = key + QStringLiteral(".preview.jpg");
    EXPECT_EQ(db.query("select count(*) from storage.objects where name in ($1, $2)", {key, preview})[0][0].toInt(), 0);
    EXPECT_NE(readObject(preview, mine.user.accessToken).status, 200);
}

TEST_F(PhotoPreviewsTest, APhotoOverwrittenWithADocumentLosesItsPreview)
{
    const QJsonObject row = uploadPhoto(cameraPicture(), QStringLiteral("sostituita.jpg"));
    const QString preview = text(row, "thumbnail_path");
    ASSERT_FALSE(preview.isEmpty());

    ASSERT_EQ(storeObject(text(row, "storage_path"), QByteArray("%PDF-1.4\n%%EOF\n"), "application/pdf").status, 200);
    EXPECT_TRUE(waitUntil([&] { return rowOf(text(row, "id")).value(QStringLiteral("thumbnail_path")).isNull(); },
                          std::chrono::seconds(10)));
    EXPECT_NE(readObject(preview, mine.user.accessToken).status, 200);
}

} // namespace
