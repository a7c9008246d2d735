/*
 * Checks that photos leave the image helpers upright, at the right size and in the right format,
 * using files assembled byte by byte. A picture with four coloured quarters is encoded, given an
 * orientation tag, passed to the function under test and decoded again without any turning by tag,
 * so the colours show how the pixels are really stored. Expected results are rearrangements of
 * kStored, and every table lists the quarters in the same order.
 */
#include "core/data/app_exception.h"
#include "core/utils/image_utils.h"
#include "features/attachments/ui/thumbnail_loader.h"

#include <pictures/exif_orientation.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace korvan {
namespace {

using pictures::readExifOrientation;

using Quadrants = std::array<QRgb, 4>; // top left, top right, bottom left, bottom right

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kYellow = 0xFFFFFF00;
// The arrangement before any turn. The four colours differ from each other by a full 255 in at
// least one channel, which leaves room for the tolerance in near().
constexpr Quadrants kStored{kRed, kGreen, kBlue, kYellow};

// A wide picture whose four quarters have different colours, so any turn or mirror shows.
QImage quadrantPicture(int width = 64, int height = 32)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // A new QImage has undefined pixels, so the four rectangles must cover it completely. The
    // right and bottom ones take the remainder of an odd size: a width of 1801 is split into 900
    // and 901.
    painter.fillRect(0, 0, width / 2, height / 2, QColor::fromRgb(kStored[0]));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor::fromRgb(kStored[1]));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor::fromRgb(kStored[2]));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor::fromRgb(kStored[3]));
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // At this quality JPEG shifts the colours only slightly, and near() allows for that. PNG loses
    // nothing at any value.
    image.save(&buffer, format, 95);
    return bytes;
}

// The byte order is a parameter because the formats differ: lengths in JPEG and PNG are
// big-endian, those in RIFF are little-endian, and a TIFF block names its own order.
QByteArray u16(quint16 value, bool bigEndian)
{
    QByteArray out(2, '\0');
    bigEndian ? qToBigEndian(value, out.data()) : qToLittleEndian(value, out.data());
    return out;
}

QByteArray u32(quint32 value, bool bigEndian)
{
    QByteArray out(4, '\0');
    bigEndian ? qToBigEndian(value, out.data()) : qToLittleEndian(value, out.data());
    return out;
}

// PNG chunks end with the CRC-32 of their type and data.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= static_cast<uchar>(byte);
        // The bracket 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise,
        // so the polynomial is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A TIFF block whose first directory holds an image width entry and then the orientation.
QByteArray tiffWithOrientation(int orientation, bool bigEndian)
{
    // The header takes 8 bytes: the byte order mark, the number 42 and the offset of the first
    // directory, which is 8 because it follows at once.
    QByteArray tiff = QByteArray(bigEndian ? "MM" : "II") + u16(42, bigEndian) + u32(8, bigEndian);
    tiff += u16(2, bigEndian);
    // The width entry comes first so that a reader has to step over a whole 12-byte entry to reach
    // the orientation.
    tiff += u16(0x0100, bigEndian) + u16(4, bigEndian) + u32(1, bigEndian) + u32(64, bigEndian);
    // The value field is 4 bytes wide but a short fills only the first two, in either byte order,
    // so two zero bytes complete the entry.
    tiff += u16(0x0112, bigEndian) + u16(3, bigEndian) + u32(1, bigEndian) + u16(quint16(orientation), bigEndian) +
            u16(0, bigEndian);
    // A zero offset says that no further directory follows. The block is 38 bytes long: 8 of
    // header, 2 of count, 24 of entries and these 4.
    return tiff + u32(0, bigEndian);
}

// The JPEG with an APP1 EXIF segment put in right after the start-of-image marker.
QByteArray withExif(const QByteArray &jpeg, int orientation, bool bigEndian = true)
{
    // The explicit length is needed because the text ends in two zero bytes, at which a plain
    // string constructor would stop.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiffWithOrientation(orientation, bigEndian);
    // The segment length counts its own two bytes but not the marker: 6 + 38 bytes of payload give
    // 46. It is big-endian whatever order the TIFF block uses.
    const QByteArray segment = QByteArray("\xFF\xE1") + u16(quint16(payload.size() + 2), true) + payload;
    QByteArray out = jpeg;
    out.insert(2, segment);
    return out;
}

// The PNG with an eXIf chunk put in before the image data, after the signature and the 25-byte header chunk.
QByteArray withPngExif(const QByteArray &png, int orientation)
{
    const QByteArray tiff = tiffWithOrientation(orientation, true);
    // The checksum covers type and data, while the chunk's length counts the data alone, so the
    // two are joined here and measured separately. Unlike the JPEG segment, the chunk has no
    // "Exif" prefix.
    const QByteArray typeAndData = "eXIf" + tiff;
    QByteArray out = png;
    out.insert(33, u32(quint32(tiff.size()), true) + typeAndData + u32(crc32(typeAndData), true));
    return out;
}

QImage decodedRaw(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // With turning by tag off, an output that only kept its tag and left the pixels alone would
    // fail the colour checks.
    reader.setAutoTransform(false);
    return reader.read();
}

// Compares each channel separately and ignores alpha. The margin of 48 absorbs JPEG and scaling
// losses.
bool near(QRgb actual, QRgb expected)
{
    return std::abs(qRed(actual) - qRed(expected)) < 48 && std::abs(qGreen(actual) - qGreen(expected)) < 48 &&
           std::abs(qBlue(actual) - qBlue(expected)) < 48;
}

Quadrants quadrantsOf(const QImage &image)
{
    // The samples lie in the middle of each quarter, far from the borders where compression blends
    // neighbouring colours. For 64 by 32 they are at x 16 and 48 and y 8 and 24.
    const int w = image.width();
    const int h = image.height();
    return {image.pixel(w / 4, h / 4), image.pixel(3 * w / 4, h / 4), image.pixel(w / 4, 3 * h / 4),
            image.pixel(3 * w / 4, 3 * h / 4)};
}

void expectQuadrants(const QImage &image, const Quadrants &expected)
{
    const Quadrants actual = quadrantsOf(image);
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_TRUE(near(actual[i], expected[i]))
            << "quadrant " << i << ": " << std::hex << actual[i] << " instead of " << expected[i];
    }
}

struct OrientationCase
{
    int orientation;
    // The colours and the size expected once the turn is in the pixels; orientations 5 to 8 swap
    // width and height.
    Quadrants upright;
    QSize size;
};

// googletest finds this by its parameter type and uses it to name the failing case.
void PrintTo(const OrientationCase &c, std::ostream *os)
{
    *os << "orientation " << c.orientation;
}

class NormalizeOrientationTest : public ::testing::TestWithParam<OrientationCase>
{};

TEST_P(NormalizeOrientationTest, TurnsTheTagIntoThePixels)
{
    for (const bool bigEndian : {true, false}) {
        const QByteArray input = withExif(encoded(quadrantPicture(), "JPEG"), GetParam().orientation, bigEndian);
        // Checks the handmade file first, so a mistake in the helpers above is not taken for one
        // in the function under test.
        ASSERT_EQ(readExifOrientation(input), GetParam().orientation);

        const QByteArray output = ImageUtils::normalizeOrientation(input, "jpg");

        ASSERT_NE(output, input);
        // The tag has to be gone once the pixels are turned, or a viewer would turn the picture a
        // second time.
        EXPECT_EQ(readExifOrientation(output), std::nullopt);
        const QImage image = decodedRaw(output);
        EXPECT_EQ(image.size(), GetParam().size);
        expectQuadrants(image, GetParam().upright);
    }
}

// Orientation 6 asks for a quarter turn clockwise: bottom left (blue) moves to the top left, top
// left (red) to the top right, bottom right (yellow) to the bottom left and top right (green) to
// the bottom right. Value 1 is absent because such a file comes back unchanged, which has its own
// test.
INSTANTIATE_TEST_SUITE_P(ExifValues, NormalizeOrientationTest,
                         ::testing::Values(OrientationCase{2, {kGreen, kRed, kYellow, kBlue}, {64, 32}},
                                           OrientationCase{3, {kYellow, kBlue, kGreen, kRed}, {64, 32}},
                                           OrientationCase{4, {kBlue, kYellow, kRed, kGreen}, {64, 32}},
                                           OrientationCase{5, {kRed, kBlue, kGreen, kYellow}, {32, 64}},
                                           OrientationCase{6, {kBlue, kRed, kYellow, kGreen}, {32, 64}},
                                           OrientationCase{7, {kYellow, kGreen, kBlue, kRed}, {32, 64}},
                                           OrientationCase{8, {kGreen, kYellow, kRed, kBlue}, {32, 64}}));

TEST(ImageUtilsTest, UprightFilesComeBackUntouched)
{
    const QByteArray plain = encoded(quadrantPicture(), "JPEG");
    const QByteArray upright = withExif(plain, 1);
    const QByteArray png = encoded(quadrantPicture(), "PNG");
    for (const QByteArray &input : {plain, upright, png}) {
        // The PNG is passed as "jpg" too: with nothing to turn, the extension does not matter and
        // nothing is encoded again.
        const QByteArray output = ImageUtils::normalizeOrientation(input, "jpg");
        EXPECT_EQ(output, input);
        EXPECT_EQ(output.constData(), input.constData()) << "the very input buffer is handed back";
    }
}

TEST(ImageUtilsTest, OrientationKeepsPngAsPng)
{
    const QByteArray input = withPngExif(encoded(quadrantPicture(), "PNG"), 6);
    ASSERT_EQ(readExifOrientation(input), 6);

    // The extension is accepted with its dot and in capitals.
    const QByteArray output = ImageUtils::normalizeOrientation(input, ".PNG");

    EXPECT_TRUE(output.startsWith("\x89PNG"));
    const QImage image = decodedRaw(output);
    EXPECT_EQ(image.size(), QSize(32, 64));
    expectQuadrants(image, {kBlue, kRed, kYellow, kGreen});
}

// A tile's picture is decoded at its size and turned as the file's tag says, whatever the photo's format.
TEST(ThumbnailOrientationTest, TilesOfTaggedPhotosStandUpright)
{
    const QImage stored = quadrantPicture(640, 320);
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("jpg"), withExif(encoded(stored, "JPEG"), 6)},
        {QStringLiteral("png"), withPngExif(encoded(stored, "PNG"), 6)},
    };
    for (const auto &[extension, content] : cases) {
        const std::string what = extension.toStdString();
        const std::optional<QByteArray> thumbnail = thumbnailOfContent(content, extension);
        ASSERT_TRUE(thumbnail) << what;
        const QImage image = QImage::fromData(*thumbnail);
        // Upright, the picture is 320 by 640, so a height of 5/4 of kThumbnailWidth goes with half
        // of that, 5/8, in width.
        EXPECT_EQ(image.size(), QSize(kThumbnailWidth * 5 / 8, kThumbnailWidth * 5 / 4)) << what;
        expectQuadrants(image, {kBlue, kRed, kYellow, kGreen});
    }
}

TEST(ExifOrientationTest, ReadsWebpExifChunks)
{
    // RIFF chunks are little-endian and padded to an even size; the EXIF chunk comes after VP8X.
    auto chunk = [](const QByteArray &type, const QByteArray &data) {
        // The size field gives the length without the padding byte. The 9 bytes of the first chunk
        // are odd, so a reader that forgets the padding would look for the next chunk one byte too
        // early.
        return type + u32(quint32(data.size()), false) + data + QByteArray(data.size() % 2, '\0');
    };
    // The EXIF data is accepted both as a bare TIFF block and behind the prefix that JPEG uses.
    for (const QByteArray &prefix : {QByteArray(), QByteArray("Exif\0\0", 6)}) {
        const QByteArray body =
            "WEBP" + chunk("VP8X", QByteArray(9, '\x08')) + chunk("EXIF", prefix + tiffWithOrientation(8, false));
        EXPECT_EQ(readExifOrientation("RIFF" + u32(quint32(body.size()), false) + body), 8);
    }
}

TEST(ImageUtilsTest, MalformedDataIsGivenBack)
{
    const QByteArray notAnImage("just some text");
    EXPECT_EQ(ImageUtils::normalizeOrientation(notAnImage, "jpg"), notAnImage);
    EXPECT_EQ(ImageUtils::compressForPdf(notAnImage), notAnImage);
    EXPECT_EQ(ImageUtils::rotateBytes(notAnImage, "jpg", 1), notAnImage);
    // An EXIF segment that claims more than the file holds.
    QByteArray truncated = withExif(encoded(quadrantPicture(), "JPEG"), 6).left(40);
    // Forty bytes end inside the orientation entry: 12 before the TIFF block, 8 of header, 2 of
    // count, 12 for the width entry and 6 of the next one. The value itself is cut off.
    EXPECT_EQ(readExifOrientation(truncated), std::nullopt);
    EXPECT_EQ(ImageUtils::normalizeOrientation(truncated, "jpg"), truncated);
}

TEST(ImageUtilsTest, CompressForPdfFitsTheLongestSideIn1800)
{
    struct Case
    {
        QSize input;
        int orientation;
        QSize expected;
    };
    // The longest side sets the factor and the other side follows: 2000 by 999 is scaled by 0.9,
    // and 899.1 becomes 899. A picture whose longest side is already 1800 keeps its size.
    const std::vector<Case> cases{
        {{4000, 3000}, 1, {1800, 1350}},
        {{3000, 4000}, 1, {1350, 1800}},
        {{1800, 900}, 1, {1800, 900}},
        {{1801, 1801}, 1, {1800, 1800}},
        {{2000, 999}, 1, {1800, 899}},
        // Turned upright before it is measured.
        {{4000, 3000}, 6, {1350, 1800}},
    };
    for (const Case &c : cases) {
        const QByteArray input =
            withExif(encoded(quadrantPicture(c.input.width(), c.input.height()), "JPEG"), c.orientation);

        const QByteArray output = ImageUtils::compressForPdf(input);

        ASSERT_TRUE(output.startsWith("\xFF\xD8"));
        // This holds for the picture that already fits as well, so a readable file is encoded
        // again even when its size stays the same.
        EXPECT_EQ(readExifOrientation(output), std::nullopt);
        EXPECT_EQ(decodedRaw(output).size(), c.expected)
            << c.input.width() << "x" << c.input.height() << " orientation " << c.orientation;
    }
}

TEST(ImageUtilsTest, RotateBytesTurnsClockwise)
{
    const QByteArray input = encoded(quadrantPicture(), "PNG");
    // Zero and four quarter turns leave the picture as it was, so the same buffer comes back
    // without a new encoding.
    EXPECT_EQ(ImageUtils::rotateBytes(input, "png", 0).constData(), input.constData());
    EXPECT_EQ(ImageUtils::rotateBytes(input, "png", 4).constData(), input.constData());

    const QByteArray quarter = ImageUtils::rotateBytes(input, "png", 1);
    ASSERT_TRUE(quarter.startsWith("\x89PNG"));
    expectQuadrants(decodedRaw(quarter), {kBlue, kRed, kYellow, kGreen});

    // Negative counts turn the other way: one step back gives the arrangement of orientation 8,
    // while one step forward gives that of orientation 6.
    const QByteArray backwards = ImageUtils::rotateBytes(input, "png", -1);
    EXPECT_EQ(decodedRaw(backwards).size(), QSize(32, 64));
    expectQuadrants(decodedRaw(backwards), {kGreen, kYellow, kRed, kBlue});

    // Two quarter turns exchange the quarters diagonally. The capital extension still selects
    // JPEG.
    const QByteArray jpeg = ImageUtils::rotateBytes(input, "JPG", 2);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    expectQuadrants(decodedRaw(jpeg), {kYellow, kBlue, kGreen, kRed});
}

TEST(ImageUtilsTest, BgraPixelsBecomeAJpeg)
{
    // Left half red, right half blue, written blue-green-red-alpha.
    const int width = 32;
    const int height = 16;
    // Rows follow each other without padding, 4 bytes a pixel, so the whole buffer is 32 * 16 * 4
    // = 2048 bytes.
    QByteArray pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels += x < width / 2 ? QByteArray("\x00\x00\xFF\xFF", 4) : QByteArray("\xFF\x00\x00\xFF", 4);
    }

    const QImage image = decodedRaw(ImageUtils::encodeBgraPixelsToJpg(pixels, width, height));

    EXPECT_EQ(image.size(), QSize(width, height));
    // Both samples are 12 pixels from the border between the colours at x = 16, out of reach of
    // JPEG blending.
    EXPECT_TRUE(near(image.pixel(4, 8), kRed));
    EXPECT_TRUE(near(image.pixel(28, 8), kBlue));
    // 100 bytes cannot fill the 2048 that the stated size needs, and this is reported as an
    // exception, not as an empty result.
    EXPECT_THROW((void)ImageUtils::encodeBgraPixelsToJpg(pixels.left(100), width, height), AppException);
}

} // namespace
} // namespace korvan
