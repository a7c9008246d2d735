// Pictures made to hold a decoder: a JPEG of thousands of tiny scans is refused before its decoding, a decode
// still running at its deadline is given up, and a phone's largest photo still gets its preview.

#include "hostile_pictures.h"
#include "photo_files.h"
#include "previews/photo_preview.h"
#include "previews/preview_queue.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QThread>

#include <gtest/gtest.h>

#include <tuple>

using namespace korvan::gateway::previews;
using namespace korvan::gateway::testing;

namespace {

// A photo with detail in it, progressive as some cameras and editors write them.
QByteArray progressivePhoto(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

TEST(PhotoPreview, AJpegOfMoreScansThanAnEncoderWritesGetsNone)
{
    const std::tuple<const char *, QByteArray, bool> cases[] = {
        {"progressive photo from an encoder", progressivePhoto({1200, 900}), true},
        {"100 scans", progressiveJpegRescanned(800, 100), true},
        {"101 scans", progressiveJpegRescanned(800, 101), false},
        {"one scan in sight and 200 behind a marker libjpeg drops", progressiveJpegHidingScans(800, 200), false},
        {"20,000 scans of 7,900 pixels a side", progressiveJpegRescanned(7900, 20000), false},
    };
    for (const auto &[what, content, made] : cases)
        EXPECT_EQ(photoPreview(content).has_value(), made) << what;
}

// Qt's JPEG decoder reads a QBuffer's bytes without asking the device, which then never sees the deadline.
TEST(PhotoPreview, ADecodeStillRunningAtItsDeadlineIsGivenUp)
{
    const QByteArray slow = progressiveJpegRescanned(7900, korvan::pictures::kMaxJpegScans);
    EXPECT_EQ(photoPreview(slow, QDeadlineTimer(std::chrono::milliseconds(50))), std::nullopt);
}

// Waits at most `bound` for the future, which a test then finds finished or not.
template<typename Result>
void waitAtMost(const QFuture<Result> &future, std::chrono::seconds bound)
{
    const QDeadlineTimer deadline(bound);
    while (!future.isFinished() && !deadline.hasExpired())
        QThread::msleep(20);
}

TEST(PreviewQueue, AnOrdinaryPhotoSentAfterTwoHostileOnesGetsItsPreviewWithinSeconds)
{
    PreviewQueue queue;
    PhotoFiles files;
    const QString hostile = files.put(progressiveJpegRescanned(7900, 20000));
    const QString company = QStringLiteral("c1");
    const QFuture<PhotoFilePreview> first = queue.preview(company, hostile);
    const QFuture<PhotoFilePreview> second = queue.preview(company, hostile);
    const QFuture<PhotoFilePreview> photo = queue.preview(company, files.put(progressivePhoto({1600, 1200})));
    waitAtMost(photo, std::chrono::seconds(30));
    ASSERT_TRUE(photo.isFinished()) << "the photo waited behind the hostile pictures";
    EXPECT_TRUE(photo.result().preview.has_value());
    EXPECT_FALSE(first.result().preview.has_value());
    EXPECT_FALSE(second.result().preview.has_value());
}

// A progressive 50-megapixel photo with its colour at half resolution needs 150 MB of coefficients.
TEST(PreviewQueue, APhonesLargestPhotoGetsItsPreviewAndOneThatNeedsMoreMemoryNone)
{
    PreviewQueue queue;
    PhotoFiles files;
    const std::tuple<const char *, QByteArray, bool> cases[] = {
        {"progressive 50 megapixels, colour at half resolution", progressivePhotoJpeg(8160, 6120), true},
        {"progressive 50 megapixels, colour at full resolution, 300 MB", progressiveJpegClaiming(8160, 6120, 3), false},
    };
    for (const auto &[what, content, made] : cases)
        EXPECT_EQ(queue.preview(QStringLiteral("c1"), files.put(content)).result().preview.has_value(), made) << what;
}

} // namespace
