// The layout reader follows a JPEG's segments as its decoder does, or says it could not: a decoder that reads past
// what the reader stopped at would meet a frame and scans the limits never saw.

#include "jpeg_layout.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace korvan::pictures {
namespace {

using namespace Qt::Literals::StringLiterals;

QByteArray segment(const char *marker, const QByteArray &content)
{
    QByteArray length(2, '\0');
    qToBigEndian(quint16(content.size() + 2), length.data());
    return QByteArray(marker, 2) + length + content;
}

const QByteArray kStart = "\xff\xd8"_ba;
const QByteArray kEnd = "\xff\xd9"_ba;
// A grey progressive frame of 10,000 pixels a side.
const QByteArray kFrame = segment("\xff\xc2", "\x08\x27\x10\x27\x10\x01\x01\x11\x00"_ba);
const QByteArray kTable = segment("\xff\xc4", "\x00\x01"_ba + QByteArray(16, '\0'));
const QByteArray kScanHeader = segment("\xff\xda", "\x01\x01\x00\x00\x00\x00"_ba);
const QByteArray kComment = segment("\xff\xfe", "made by hand"_ba);

QByteArray scanWith(const QByteArray &data)
{
    return kScanHeader + data;
}

QByteArray encoded(bool progressive)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

TEST(JpegLayout, ReadsWholeOnlyWhatItFollowsAsTheDecoderDoes)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool readWhole;
        int scans;
    };
    const QByteArray scan = scanWith(QByteArray(40, '\x2a'));
    const Case cases[] = {
        {"baseline picture from an encoder", encoded(false), true, 1},
        {"progressive picture from an encoder", encoded(true), true, -1},
        {"frame, table and two scans", kStart + kFrame + kTable + scan + scan + kEnd, true, 2},
        {"fill bytes before markers", kStart + "\xff\xff" + kFrame + "\xff\xff\xff" + kTable + scan + kEnd, true, 1},
        {"stuffed zeros and restarts inside a scan",
         kStart + kFrame + kTable + scanWith("\x11\xff\x00\x22\xff\xd0\x33\xff\xd7\x44"_ba) + scan + kEnd, true, 2},
        {"a restart marker between segments", kStart + kFrame + "\xff\xd3" + kTable + scan + kEnd, true, 1},
        {"bytes between segments", kStart + kFrame + "\x17\x17" + kTable + scan + kEnd, true, 1},
        {"cut short inside a scan", kStart + kFrame + kTable + scan.first(scan.size() - 10), true, 1},
        {"comment of length 0 after the start", kStart + "\xff\xfe\x00\x00"_ba + kFrame + kTable + scan + kEnd, false,
         0},
        {"comment of length 1", kStart + kComment + "\xff\xfe\x00\x01"_ba + kFrame + kTable + scan + kEnd, false, 0},
        {"a zero after a marker byte between segments",
         kStart + kComment + "\xff\x00"_ba + kFrame + kTable + scan + kEnd, false, 0},
        {"a zero after a marker byte after the tables", kStart + kFrame + kTable + "\xff\xff\x00"_ba + scan + kEnd,
         false, 0},
        {"a scan before any frame", kStart + kTable + scan + kFrame + scan + kEnd, false, 0},
        {"no frame at all", kStart + kComment + kTable + kEnd, false, 0},
        {"cut short before its frame", kStart + kComment + kFrame.first(3), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<JpegLayout> layout = jpegLayout(c.bytes);
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(layout->readWhole, c.readWhole);
        if (c.scans >= 0)
            EXPECT_EQ(layout->scans, c.scans);
        else
            EXPECT_GT(layout->scans, 1);
    }
}

TEST(JpegLayout, OtherBytesHaveNone)
{
    EXPECT_FALSE(jpegLayout(QByteArray("\x89PNG\r\n\x1a\n", 8)).has_value());
    EXPECT_FALSE(jpegLayout(QByteArray()).has_value());
}

} // namespace
} // namespace korvan::pictures
