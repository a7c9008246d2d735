// Pictures whose headers claim far more than a photo has: a progressive JPEG of 200 bytes that claims 24,000
// pixels a side, PNGs of a few megabytes that claim 32,768 and 65,535. Uploaded through the storage API and through
// a phone's upload link, which needs no account, each is stored and answered at once and gets no preview, while
// the gateway keeps answering everyone else and its memory stays near where it was. A photo sent after them still
// gets its preview, made after its answer while /health answers within 100 ms.
#include "hostile_pictures.h"
#include "parallel_requests.h"
#include "raw_connection.h"
#include "second_gateway.h"
#include "stack_client.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QUrlQuery>

#include <optional>
#include <span>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

namespace {

// Decoded on the serving thread, the pictures held their answers 27 to 93 s; 70 MB take a few seconds to send.
constexpr qint64 kAnsweredAtOnceMs = 10000;
constexpr qint64 kHealthMs = 100;
// The bodies themselves take about 60 MB; one decoded picture took 1.1 GB.
constexpr qint64 kMemoryGrowthKilobytes = 256 * 1024;

struct Upload
{
    QString name;
    QByteArray bytes;
    bool fromPhone = false;
};

class HostilePicturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KORVAN_USE_STACK(stack);
        // Two serving threads, the fewest a gateway has: a handful of slow decodes on them would stall it whole.
        gateway.emplace(stack, QHash<QString, QString>{{"KORVAN_GATEWAY_THREADS", "2"}});
        ASSERT_TRUE(gateway->running()) << "the gateway binary did not start";
        env = *gateway->env();
        shop = StackAdmin(env).createTenant(QStringLiteral("hostilepictures"));
        ticketId = StackAdmin(env)
                       .insert(QStringLiteral("tickets"), {{"company_id", shop.companyId}})
                       .value(QStringLiteral("id"))
                       .toString();
        const Reply link =
            callFunction(env, QStringLiteral("upload_link"),
                         {{"company_id", shop.companyId}, {"parent_type", "ticket"}, {"parent_id", ticketId}},
                         shop.user.accessToken);
        ASSERT_EQ(link.status, 200) << link.body.toStdString();
        linkToken = link.object().value(QStringLiteral("token")).toString();
    }

    [[nodiscard]] QString keyFor(const QString &name) const
    {
        return shop.companyId + QStringLiteral("/ticket/") + ticketId + QStringLiteral("/1_") + name;
    }

    int start(ParallelRequests &requests, const Upload &upload) const
    {
        if (upload.fromPhone) {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("token"), linkToken);
            query.addQueryItem(QStringLiteral("name"), upload.name);
            return requests.start("POST",
                                  env.url + QStringLiteral("/functions/v1/upload_attachment?") +
                                      query.toString(QUrl::FullyEncoded),
                                  {{"Content-Type", "application/octet-stream"}}, upload.bytes);
        }
        return requests.start("POST", env.url + QStringLiteral("/storage/v1/object/documents/") + keyFor(upload.name),
                              StackClient(env).headers(shop.user.accessToken) +
                                  Headers{{"Content-Type", upload.name.endsWith(u".jpg") ? "image/jpeg" : "image/png"}},
                              upload.bytes);
    }

    // Milliseconds from connecting to the whole answer of /health, which asks the database too.
    [[nodiscard]] qint64 healthMilliseconds() const
    {
        QElapsedTimer clock;
        clock.start();
        RawConnection connection(gateway->port());
        connection.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(RawConnection::statusOf(connection.readAnswer(30000)), 200);
        return clock.elapsed();
    }

    // The preview a row names, once the gateway has made it.
    [[nodiscard]] QString previewOf(const QString &attachmentId) const
    {
        const QJsonArray rows =
            StackAdmin(env).select(QStringLiteral("attachments"), QStringLiteral("id"), attachmentId);
        return rows.isEmpty() ? QString() : rows.first()[QStringLiteral("thumbnail_path")].toString();
    }

    [[nodiscard]] int readStatus(const QString &key) const
    {
        return send("GET", env.url + QStringLiteral("/storage/v1/object/documents/") + key,
                    StackClient(env).headers(shop.user.accessToken))
            .status;
    }

    std::optional<SecondGateway> gateway;
    StackFacts env;
    TestTenant shop;
    QString ticketId;
    QString linkToken;
};

TEST_F(HostilePicturesTest, AreStoredAtOnceWithoutPreviewsWhileTheGatewayKeepsAnswering)
{
    const QByteArray jpeg = progressiveJpegClaiming(24000, 24000);
    const QByteArray wide = blackPng(32768, 32768);
    const QByteArray widest = blackPng(65535, 65535);
    std::vector<Upload> uploads{{QStringLiteral("claims.jpg"), jpeg},
                                {QStringLiteral("wide.png"), wide},
                                {QStringLiteral("widest.png"), widest},
                                {QStringLiteral("claims.jpg"), jpeg, true},
                                {QStringLiteral("widest.png"), widest, true}};
    for (int i = 0; i < 8; ++i)
        uploads.push_back({QStringLiteral("wide%1.png").arg(i), wide, true});

    const qint64 pid = gateway->pid();
    const qint64 memoryBefore = peakResidentKilobytes(pid);
    ParallelRequests requests;
    for (const Upload &upload : uploads)
        start(requests, upload);
    // While 70 MB of pictures arrive, /health is asked all along; their bodies alone take the serving threads a
    // while to receive and write down.
    const auto answered = [&requests] {
        for (int i = 0; i < requests.size(); ++i) {
            if (requests.answer(i).status == 0)
                return false;
        }
        return true;
    };
    qint64 slowestHealth = 0;
    QElapsedTimer clock;
    clock.start();
    while (!answered() && clock.elapsed() < 60000) {
        requests.waitAll(20);
        slowestHealth = qMax(slowestHealth, healthMilliseconds());
    }
    EXPECT_LT(slowestHealth, kAnsweredAtOnceMs);
    for (int i = 0; i < requests.size(); ++i) {
        const ParallelRequests::Answer &answer = requests.answer(i);
        EXPECT_EQ(answer.status, 200) << uploads[i].name.toStdString() << ": " << answer.body.left(300).constData();
        EXPECT_LT(answer.elapsedMs, kAnsweredAtOnceMs) << uploads[i].name.toStdString();
    }

    // A photo of 24 megapixels then takes its decoder half a second, which /health never waits for.
    ParallelRequests photoRequest;
    start(photoRequest, {QStringLiteral("foto.png"), blackPng(6000, 4000), true});
    photoRequest.waitAll(int(kAnsweredAtOnceMs));
    ASSERT_EQ(photoRequest.answer(0).status, 200) << photoRequest.answer(0).body.constData();
    const QString photoId = QJsonDocument::fromJson(photoRequest.answer(0).body)["id"].toString();
    slowestHealth = 0;
    QString photoPreview;
    clock.restart();
    while (photoPreview.isEmpty() && clock.elapsed() < 20000) {
        slowestHealth = qMax(slowestHealth, healthMilliseconds());
        photoPreview = previewOf(photoId);
    }
    EXPECT_LT(slowestHealth, kHealthMs);
    ASSERT_FALSE(photoPreview.isEmpty()) << "the photo got no preview";
    EXPECT_EQ(readStatus(photoPreview), 200);

    const qint64 growth = peakResidentKilobytes(pid) - memoryBefore;
    EXPECT_LT(growth, kMemoryGrowthKilobytes) << "peak resident memory grew by " << growth << " kB";

    // Stored whole, without a preview: through the storage API beside the object, through the link in the row too.
    for (const Upload &upload : std::span(uploads).first(3)) {
        EXPECT_EQ(readStatus(keyFor(upload.name)), 200) << upload.name.toStdString();
        EXPECT_NE(readStatus(keyFor(upload.name) + QStringLiteral(".preview.jpg")), 200) << upload.name.toStdString();
    }
    const QJsonArray rows =
        StackAdmin(env).select(QStringLiteral("attachments"), QStringLiteral("ticket_id"), ticketId);
    EXPECT_EQ(rows.size(), qsizetype(uploads.size() - 3 + 1));
    for (const QJsonValue &row : rows) {
        const QString name = row[QStringLiteral("name")].toString();
        EXPECT_EQ(row[QStringLiteral("thumbnail_path")].isNull(), name != u"foto") << name.toStdString();
    }
}

} // namespace
