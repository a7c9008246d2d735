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
// A restart after every block: libjpeg then looks for a restart marker between blocks, and drops what it does not
// expect there.
const QByteArray kRestartInterval = segment("\xff\xdd", "\x00\x01"_ba);

QByteArray scanWith(const QByteArray &data)
{
    return kScanHeader + data;
}

// A scan as an encoder writes it with restarts: a restart marker after every few bytes.
QByteArray restartedScan(int restarts)
{
    QByteArray data;
    for (int i = 0; i < restarts; ++i)
        data += "\x2a\x2a\x2a\xff"_ba + char(0xd0 + i % 8);
    return scanWith(data + "\x2a\x2a\x2a"_ba);
}

// Inside a scan with restarts libjpeg drops a marker below the frames' with what follows it up to the next marker.
// Made on purpose, its length reaches over a hundred and fifty more scans.
QByteArray scansBehindADroppedMarker()
{
    const QByteArray hidden = scanWith(QByteArray(40, '\x2a')).repeated(150);
    return kStart + kFrame + kTable + kRestartInterval + scanWith("\x11\xff\xd0\x22"_ba) + segment("\xff\x97", hidden) +
           kEnd;
}

// The same marker as a fuzzer makes one: a restart marker with a bit lost, the scan's next two bytes taken for a length
// that reaches past the later scans.
QByteArray restartMarkerWithABitLost()
{
    QByteArray bytes = kStart + kFrame + kTable + kRestartInterval + restartedScan(8).repeated(20) + kEnd;
    bytes[bytes.indexOf("\xff\xd3") + 1] = '\x93';
    return bytes;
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
        {"scans with restarts", kStart + kFrame + kTable + kRestartInterval + restartedScan(8).repeated(20) + kEnd,
         true, 20},
        {"a temporary marker inside a scan", kStart + kFrame + kTable + scanWith("\x11\xff\x01\x22"_ba) + scan + kEnd,
         true, 2},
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
        {"scans behind a marker libjpeg drops inside a scan with restarts", scansBehindADroppedMarker(), false, 1},
        {"a restart marker with a bit lost", restartMarkerWithABitLost(), false, 1},
        {"a marker libjpeg refuses between segments",
         kStart + kFrame + kTable + segment("\xff\x97", scan.repeated(3)) + scan + kEnd, false, 0},
        {"a reserved marker between segments", kStart + kFrame + segment("\xff\xf7", kFrame) + kTable + scan + kEnd,
         false, 0},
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
