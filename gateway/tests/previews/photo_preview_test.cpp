// Photo previews from bytes as an upload brings them: photos shrink to a small upright JPEG, everything else
// (documents, vector pictures, broken or hostile files) gets none.

#include "hostile_pictures.h"
#include "photo_files.h"
#include "previews/photo_preview.h"
#include "previews/preview_queue.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <tuple>

using namespace korvan::gateway::previews;
using namespace korvan::gateway::testing;

namespace {

// Lets Qt's writer for the named format fill the bytes through an in-memory device. The bytes are
// declared before the buffer, so they outlive the device that points at them. The 92 is the
// writer's quality, high enough that a JPEG source stays heavy beside its preview.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 92);
    return bytes;
}

// A picture with detail in it, so that its JPEG is as heavy as a photo's.
QImage photo(QSize size, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    // Each channel repeats at its own pace, so neighbouring pixels differ: (40, 20) gives 280, 260
    // and 800, which wrap to 24, 4 and 32. The colours are opaque in every format, also in ARGB32,
    // until a test clears some.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    return image;
}

TEST(PhotoPreview, PhotosBecomeSmallJpegsOfTheirShape)
{
    struct Case
    {
        const char *what;
        QByteArray content;
        QSize expected;
        // Off for a picture that keeps its size: its preview has as many pixels as its source, so
        // a quarter of the weight is not asked of it.
        bool lighter = true;
    };
    QImage seeThrough = photo({500, 1000}, QImage::Format_ARGB32);
    {
        // Source mode overwrites the left 250 of 500 columns, alpha included; with the default
        // mode, painting a transparent colour would change nothing. The inner block ends the
        // painter before the image is encoded.
        QPainter painter(&seeThrough);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 250, 1000, Qt::transparent);
    }
    // The longer side comes down to 400 and the other follows in proportion: 1600x1200 is divided
    // by 4 into 400x300, 600x1200 by 3 into 200x400. 120x80 is already within 400 and stays.
    const Case cases[] = {
        {"landscape JPEG", encoded(photo({1600, 1200}), "JPEG"), {400, 300}},
        {"portrait PNG", encoded(photo({600, 1200}), "PNG"), {200, 400}},
        {"transparent PNG", encoded(seeThrough, "PNG"), {200, 400}},
        {"small BMP, never enlarged", encoded(photo({120, 80}), "BMP"), {120, 80}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QByteArray> preview = photoPreview(c.content);
        ASSERT_TRUE(preview);
        QImage image;
        ASSERT_TRUE(image.loadFromData(*preview, "JPEG"));
        EXPECT_EQ(image.size(), c.expected);
        if (c.lighter) {
            EXPECT_LT(preview->size(), c.content.size() / 4);
        }
    }
    // JPEG has no alpha, so cleared pixels must end up as some colour. Point (20, 200) of the
    // 200x400 preview comes from about (50, 500) of the source, well inside the cleared half; 240
    // rather than 255 leaves room for compression loss.
    QImage white;
    white.loadFromData(*photoPreview(encoded(seeThrough, "PNG")), "JPEG");
    EXPECT_GT(qGray(white.pixel(20, 200)), 240) << "what was see-through reads as white, not black";
    // The same bytes gave a preview in the loop above, so only the deadline, already expired when
    // the call starts, can account for the refusal.
    EXPECT_EQ(photoPreview(cases[0].content, QDeadlineTimer(0)), std::nullopt) << "past its deadline, none";
}

TEST(PhotoPreview, NothingThatIsNotAPhotoGetsOne)
{
    // Forty bytes keep the JPEG's opening marker but hold no picture data, so the content looks
    // right at its start and fails later.
    QByteArray cutShort = encoded(photo({800, 600}), "JPEG");
    cutShort.truncate(40);
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"PDF", QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF")},
        {"SVG", QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="900" height="900">)"
                           R"(<rect width="900" height="900" fill="red"/></svg>)")},
        {"text named like a photo", QByteArray("not a photo at all, only words")},
        {"JPEG start and then rubbish", QByteArray("\xff\xd8\xff\xe0") + QByteArray(2000, '\x17')},
        {"JPEG cut short", cutShort},
        {"PNG claiming 7,000 pixels a side", pngClaiming(7000)},
        {"PNG claiming 60,000 pixels a side", pngClaiming(60000)},
        {"progressive JPEG of 200 bytes claiming 24,000 pixels a side", progressiveJpegClaiming(24000, 24000)},
        {"whole PNG of 32,768 pixels a side", blackPng(32768, 32768)},
        {"whole PNG past a photo's side", blackPng(korvan::pictures::kMaxSide + 1, 100)},
    };
    for (const auto &[what, content] : cases)
        EXPECT_EQ(photoPreview(content), std::nullopt) << what;
}

// The queue decodes on threads of its own; its JPEG decoder refuses a picture that would need more working memory
// than a photo's, which Qt's allocation limit does not count.
TEST(PreviewQueue, MakesPreviewsWithinTheDecodersMemory)
{
    PreviewQueue queue;
    PhotoFiles files;
    // The coefficients take two bytes for each pixel and component: 10,000 x 10,000 x 3 x 2 is 600
    // MB, while 2,000 a side needs 24 MB.
    const std::tuple<const char *, QByteArray, bool> cases[] = {
        {"photo", encoded(photo({1600, 1200}), "JPEG"), true},
        {"progressive JPEG of 2,000 pixels a side", progressiveJpegClaiming(2000, 2000, 3), true},
        {"progressive JPEG of 10,000 pixels a side, 600 MB to decode", progressiveJpegClaiming(10000, 10000, 3), false},
    };
    // result() blocks until the queue has finished the file, so the cases run one after another
    // and the folder still exists while a file is read.
    for (const auto &[what, content, made] : cases)
        EXPECT_EQ(queue.preview(QStringLiteral("c1"), files.put(content)).result().preview.has_value(), made) << what;
}

// Documents, most files stored, are read no further than the bytes that show they are no picture.
TEST(PhotoFilePreview, OnlyAFileThatStartsLikeAPictureIsDecoded)
{
    PhotoFiles files;
    // The two RIFF rows differ only in the four letters after the size field. Their length of 16
    // is given because the size holds zero bytes, at which a plain literal would end. The checks
    // below pick rows by position, 1 for the PNG and 5 for the PDF, so a new row belongs at the
    // end.
    const std::tuple<const char *, QByteArray, bool> pictures[] = {
        {"JPEG", encoded(photo({160, 120}), "JPEG"), true},
        {"PNG", encoded(photo({160, 120}), "PNG"), true},
        {"BMP", encoded(photo({160, 120}), "BMP"), true},
        {"GIF", QByteArray("GIF89a") + QByteArray(20, '\0'), true},
        {"WebP", QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), true},
        {"PDF", QByteArray("%PDF-1.4\n%%EOF\n"), false},
        {"SVG", QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="900" height="900"/>)"), false},
        {"RIFF of another kind", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), false},
        {"empty", QByteArray(), false},
    };
    for (const auto &[what, content, picture] : pictures)
        EXPECT_EQ(startsLikePhoto(content), picture) << what;

    // fileRead tells a file that is no picture from one that could not be read: both lack a
    // preview, but only the missing file reports false.
    const PhotoFilePreview ofPhoto = photoFilePreview(files.put(std::get<1>(pictures[1])));
    EXPECT_TRUE(ofPhoto.fileRead);
    EXPECT_TRUE(ofPhoto.preview.has_value());
    const PhotoFilePreview ofDocument = photoFilePreview(files.put(std::get<1>(pictures[5])));
    EXPECT_TRUE(ofDocument.fileRead);
    EXPECT_FALSE(ofDocument.preview.has_value());
    const PhotoFilePreview ofNone = photoFilePreview(files.pathOfNone());
    EXPECT_FALSE(ofNone.fileRead);
    EXPECT_FALSE(ofNone.preview.has_value());
}

TEST(PhotoPreview, LiesBesideItsPhoto)
{
    // The suffix goes after the whole key, so the photo's own extension and its upper case stay as
    // they are.
    EXPECT_EQ(previewKeyOf(QStringLiteral("c1/ticket/t1/1700000000000_foto.JPG")),
              QStringLiteral("c1/ticket/t1/1700000000000_foto.JPG.preview.jpg"));
}

} // namespace
