// Photos that wait for their previews when the queue is full or the gateway stops: the queue holds a bounded number
// of photos and forgets them when the gateway stops, so the database keeps what each photo is owed, and every photo
// gets its preview once there is room or the gateway runs again. The test holds the attachments locked, where each
// stored preview names its photo's rows, so that previews wait to be stored for as long as it needs, whatever the
// machine's speed. No company's photos wait behind another's backlog, no photo whose file is gone holds the others
// back, and a document owed a preview is not read whole.
#include "hostile_pictures.h"
#include "parallel_requests.h"
#include "second_gateway.h"
#include "superuser_session.h"

#include <pictures/picture_limits.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <optional>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

namespace {

QByteArray encoded(const QImage &image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A photo of the size a camera takes, with detail in it, so that it weighs as one.
QByteArray cameraPhoto()
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7) % 256, (y * 13) % 256, (x ^ y) % 256);
    }
    return encoded(image, false);
}

// A large progressive scan of a page: a few hundred kilobytes that take a decoder a quarter of a second, as it keeps
// every coefficient of the picture before it draws any. Sent by the dozen, they arrive faster than they decode.
QByteArray progressiveScan()
{
    QImage image(7000, 7000, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            line[x] = uchar((x / 64 + y / 64) % 2 * 200);
    }
    return encoded(image, true);
}

// A ticket of a company of its own, whose files lie in one folder.
struct TicketFolder
{
    TestTenant owner;
    QString path;

    TicketFolder(const StackFacts &stack, const QString &name) : owner(StackAdmin(stack).createTenant(name))
    {
        const QString ticketId = StackAdmin(stack)
                                     .insert(QStringLiteral("tickets"), {{"company_id", owner.companyId}})
                                     .value(QStringLiteral("id"))
                                     .toString();
        path = owner.companyId + QStringLiteral("/ticket/") + ticketId;
    }

    [[nodiscard]] QString uploadUrl(const StackFacts &env, int photo) const
    {
        return env.url + QStringLiteral("/storage/v1/object/documents/") + path +
               QStringLiteral("/%1_foto.jpg").arg(photo);
    }

    [[nodiscard]] Headers uploadHeaders(const StackFacts &env) const
    {
        return StackClient(env).headers(owner.user.accessToken) + Headers{{"Content-Type", "image/jpeg"}};
    }

    [[nodiscard]] int previewsStored(SuperuserSession &db) const
    {
        return db
            .query("select count(*) from storage.objects where bucket_id = 'documents' and name like $1",
                   {path + QStringLiteral("/%.preview.jpg")})[0][0]
            .toInt();
    }

    // The folder's files still owed a preview.
    [[nodiscard]] int previewsOwed(SuperuserSession &db) const
    {
        return db
            .query("select count(*) from storage.previews_owed w join storage.objects o on o.id = w.object_id "
                   "where o.bucket_id = 'documents' and o.name like $1",
                   {path + QStringLiteral("/%")})[0][0]
            .toInt();
    }
};

} // namespace

TEST(PreviewQueue, PhotosThatMeetAFullQueueGetTheirPreviewsOnceThereIsRoom)
{
    KORVAN_USE_STACK(stack);
    // One serving thread, with connections enough for every preview waiting on the lock and the uploads beside them.
    SecondGateway gateway(stack, {{"KORVAN_GATEWAY_THREADS", "1"}, {"KORVAN_GATEWAY_POOL_SIZE", "60"}});
    ASSERT_TRUE(gateway.env());
    const StackFacts &env = *gateway.env();
    const TicketFolder folder(stack, QStringLiteral("previewqueue"));
    SuperuserSession locker(stack);
    SuperuserSession db(stack);
    ASSERT_TRUE(locker.isOpen() && db.isOpen());

    // Many more at once than the queue holds.
    constexpr int kPhotos = 60;
    const QByteArray photo = progressiveScan();
    locker.query("begin; lock table public.attachments in share mode");
    ParallelRequests uploads;
    for (int i = 0; i < kPhotos; ++i)
        uploads.start("POST", folder.uploadUrl(env, i), folder.uploadHeaders(env), photo);
    uploads.waitAll(60000);
    for (int i = 0; i < kPhotos; ++i)
        EXPECT_EQ(uploads.answer(i).status, 200) << i << ": " << uploads.answer(i).body.constData();
    EXPECT_EQ(folder.previewsStored(db), 0);
    locker.query("rollback");

    EXPECT_TRUE(waitUntil([&] { return folder.previewsStored(db) == kPhotos; }, std::chrono::seconds(120)));
    EXPECT_EQ(folder.previewsStored(db), kPhotos);
}

TEST(PreviewQueue, APhotoWaitingWhenTheGatewayStopsGetsItsPreviewOnceItRunsAgain)
{
    KORVAN_USE_STACK(stack);
    SecondGateway gateway(stack, {});
    ASSERT_TRUE(gateway.env());
    const TicketFolder folder(stack, QStringLiteral("previewrestart"));
    SuperuserSession locker(stack);
    SuperuserSession db(stack);
    ASSERT_TRUE(locker.isOpen() && db.isOpen());
    const QString lockerPid = locker.query("select pg_backend_pid()")[0][0];

    locker.query("begin; lock table public.attachments in share mode");
    const Reply stored =
        send("POST", folder.uploadUrl(*gateway.env(), 1), folder.uploadHeaders(*gateway.env()), cameraPhoto());
    ASSERT_EQ(stored.status, 200) << stored.body.constData();
    // Its preview is made and waits to be stored when the gateway stops.
    ASSERT_TRUE(waitUntil(
        [&] {
            return db.query("select count(*) from pg_stat_activity where $1::int = any(pg_blocking_pids(pid))",
                            {lockerPid})[0][0]
                       .toInt() > 0;
        },
        std::chrono::seconds(10)));
    ASSERT_TRUE(gateway.restart());
    locker.query("rollback");

    EXPECT_TRUE(waitUntil([&] { return folder.previewsStored(db) == 1; }, std::chrono::seconds(20)));
}

// A gateway of its own beside the stack's, whose stored files only it reads, and the database seen as superuser.
class PreviewDebts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KORVAN_USE_STACK(env);
        stack = env;
        gateway.emplace(stack, QHash<QString, QString>());
        ASSERT_TRUE(gateway->env()) << "the gateway binary did not start";
        db.emplace(stack);
        ASSERT_TRUE(db->isOpen());
    }

    StackFacts stack;
    std::optional<SecondGateway> gateway;
    std::optional<SuperuserSession> db;
};

// A database restored without its files, or a write whose commit went unanswered, leaves photos owed a preview whose
// files are gone. Each is settled without one, and logged: taken again at the head of every round, 32 of them held
// every later photo out of the queue.
TEST_F(PreviewDebts, PhotosWhoseFilesAreGoneAreSettledAndLoggedAndHoldNoPhotoBack)
{
    const TicketFolder folder(stack, QStringLiteral("previewlost"));

    constexpr int kLost = 40;
    const QList<QStringList> lost =
        db->query("insert into storage.objects (bucket_id, name, metadata, version) "
                  "select 'documents', $1 || '/' || i || '_persa.jpg', '{}', gen_random_uuid()::text "
                  "from generate_series(1, $2::int) i returning id::text",
                  {folder.path, QString::number(kLost)});
    ASSERT_EQ(lost.size(), kLost);
    ASSERT_EQ(folder.previewsOwed(*db), kLost);

    const Reply stored =
        send("POST", folder.uploadUrl(*gateway->env(), 0), folder.uploadHeaders(*gateway->env()), cameraPhoto());
    ASSERT_EQ(stored.status, 200) << stored.body.constData();
    EXPECT_TRUE(waitUntil([&] { return folder.previewsStored(*db) == 1; }, std::chrono::seconds(60)));
    // The last of them may still be settling when the photo's preview is stored.
    EXPECT_TRUE(waitUntil([&] { return folder.previewsOwed(*db) == 0; }, std::chrono::seconds(10)));
    const QByteArray givenUp = "photo preview given up, its file cannot be read: ";
    EXPECT_TRUE(waitUntil([&] { return gateway->log().count(givenUp) >= kLost; }, std::chrono::seconds(10)));
    const QByteArray log = gateway->log();
    for (const QStringList &row : lost)
        EXPECT_TRUE(log.contains(givenUp + row.at(0).toUtf8())) << row.at(0).toStdString();
}

// Most files stored are documents: of one owed a preview, the queue reads the first bytes, which show it is no
// picture, and no more.
TEST_F(PreviewDebts, AnOwedDocumentIsReadNoFurtherThanItsFirstBytes)
{
    const TicketFolder folder(stack, QStringLiteral("previewdocument"));

    const QByteArray document = QByteArray("%PDF-1.7\n") + QByteArray(32 * 1024 * 1024, 'x');
    const qint64 readBefore = bytesRead(gateway->pid());
    ASSERT_GE(readBefore, 0);
    const Reply stored = send("POST",
                              gateway->url() + QStringLiteral("/storage/v1/object/documents/") + folder.path +
                                  QStringLiteral("/atto.pdf"),
                              StackClient(*gateway->env()).headers(folder.owner.user.accessToken) +
                                  Headers{{"Content-Type", "application/pdf"}},
                              document);
    ASSERT_EQ(stored.status, 200) << stored.body.constData();
    ASSERT_TRUE(waitUntil([&] { return folder.previewsOwed(*db) == 0; }, std::chrono::seconds(30)));
    // Its upload's body, read once from the socket, and little else.
    EXPECT_LT(bytesRead(gateway->pid()) - readBefore, document.size() * 3 / 2);
}

// A company's backlog of slow photos, each within every limit a photo has (100 scans of 8,900 pixels a side hold a
// decoder for seconds), keeps another company's photo waiting for one decode at most: taken oldest first by decoders
// that took the photos in the order they came, it waited for the whole backlog.
TEST_F(PreviewDebts, OneCompanysBacklogKeepsAnothersPhotoWaitingForOneDecodeAtMost)
{
    const StackFacts &env = *gateway->env();
    const TicketFolder busy(stack, QStringLiteral("previewbusy"));
    const TicketFolder quiet(stack, QStringLiteral("previewquiet"));

    constexpr int kBacklog = 24;
    const QByteArray slow = progressiveJpegRescanned(8900, korvan::pictures::kMaxJpegScans);
    ParallelRequests uploads;
    for (int i = 0; i < kBacklog; ++i)
        uploads.start("POST", busy.uploadUrl(env, i), busy.uploadHeaders(env), slow);
    uploads.waitAll(60000);
    for (int i = 0; i < kBacklog; ++i)
        ASSERT_EQ(uploads.answer(i).status, 200) << i << ": " << uploads.answer(i).body.constData();
    const int backlogBefore = busy.previewsOwed(*db);
    ASSERT_GT(backlogBefore, kBacklog / 2) << "the backlog went before the other company's photo came";

    const Reply stored = send("POST", quiet.uploadUrl(env, 1), quiet.uploadHeaders(env), cameraPhoto());
    ASSERT_EQ(stored.status, 200) << stored.body.constData();
    ASSERT_TRUE(waitUntil([&] { return quiet.previewsStored(*db) == 1; }, std::chrono::seconds(120)));
    // The two decodes under way when it came, and two more that ended as it came but were not yet settled.
    EXPECT_LE(backlogBefore - busy.previewsOwed(*db), 4) << "the photo waited behind the other company's backlog";

    // The rest of the backlog goes with its photos.
    db->query("delete from storage.objects where bucket_id = 'documents' and name like $1",
              {busy.path + QStringLiteral("/%")});
}
