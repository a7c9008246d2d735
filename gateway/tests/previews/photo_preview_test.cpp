// Photo previews from bytes as an upload brings them: photos shrink to a small upright JPEG, everything else
// (documents, vector pictures, broken or hostile files) gets none.

#include "previews/photo_preview.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace korvan::gateway::previews;

namespace {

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
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    return image;
}

quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A well-formed PNG header that claims a picture of side × side pixels and carries almost none of them.
QByteArray claimedPng(quint32 side)
{
    QByteArray header = bigEndian(side) + bigEndian(side);
    header += QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + pngChunk("IEND", {});
}

TEST(PhotoPreview, PhotosBecomeSmallJpegsOfTheirShape)
{
    struct Case
    {
        const char *what;
        QByteArray content;
        QSize expected;
        bool lighter = true;
    };
    QImage seeThrough = photo({500, 1000}, QImage::Format_ARGB32);
    {
        QPainter painter(&seeThrough);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 250, 1000, Qt::transparent);
    }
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
    QImage white;
    white.loadFromData(*photoPreview(encoded(seeThrough, "PNG")), "JPEG");
    EXPECT_GT(qGray(white.pixel(20, 200)), 240) << "what was see-through reads as white, not black";
}

TEST(PhotoPreview, NothingThatIsNotAPhotoGetsOne)
{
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
        {"PNG claiming 7,000 pixels a side", claimedPng(7000)},
        {"PNG claiming 60,000 pixels a side", claimedPng(60000)},
    };
    for (const auto &[what, content] : cases)
        EXPECT_EQ(photoPreview(content), std::nullopt) << what;
}

TEST(PhotoPreview, LiesBesideItsPhoto)
{
    EXPECT_EQ(previewKeyOf(QStringLiteral("c1/ticket/t1/1700000000000_foto.JPG")),
              QStringLiteral("c1/ticket/t1/1700000000000_foto.JPG.preview.jpg"));
}

} // namespace
