#include "jpeg_layout.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace korvan::pictures {

namespace {

constexpr uchar kMarkerStart = 0xff;
constexpr uchar kStartOfScan = 0xda;
constexpr uchar kEndOfImage = 0xd9;
// After a marker byte inside a scan's data, a zero says the byte was data; anywhere else it marks nothing.
constexpr uchar kStuffedZero = 0x00;
constexpr int kBlockSide = 8;
constexpr qint64 kBlockBytes = 64 * sizeof(short);

// Markers that stand alone, with no length after them: restarts, the picture's start and a temporary one.
bool standsAlone(uchar marker)
{
    return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8);
}

// The markers libjpeg reads a length after: frames of every kind, tables, arithmetic conditioning, the restart
// interval, scans, the line count, applications' data and comments. It refuses any other, except inside a scan with
// restarts, where it drops one below the frames' range with the bytes after it up to the next marker: a reader of
// lengths would jump over whole scans there.
bool readAsSegment(uchar marker)
{
    return (marker >= 0xc0 && marker <= 0xcf && marker != 0xc8) || (marker >= 0xda && marker <= 0xdd) ||
           (marker >= 0xe0 && marker <= 0xef) || marker == 0xfe;
}

// C4, C8 and CC share the range of frame markers but define tables and extensions.
bool startsFrame(uchar marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool startsProgressiveFrame(uchar marker)
{
    return marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
}

qint64 divideRoundingUp(qint64 number, qint64 divisor)
{
    return (number + divisor - 1) / divisor;
}

// As libjpeg sizes its arrays: each channel in blocks of its own resolution, rounded up to whole groups of blocks
// of its sampling.
qint64 wholePictureBytesOf(QByteArrayView frame)
{
    if (frame.size() < 6)
        return 0;
    const qint64 height = qFromBigEndian<quint16>(frame.data() + 1);
    const qint64 width = qFromBigEndian<quint16>(frame.data() + 3);
    const int channels = uchar(frame[5]);
    if (frame.size() < 6 + 3 * channels)
        return 0;
    const auto samplingOf = [&frame](int channel) { return uchar(frame[6 + 3 * channel + 1]); };
    int widest = 1;
    int tallest = 1;
    for (int channel = 0; channel < channels; ++channel) {
        widest = std::max(widest, samplingOf(channel) >> 4);
        tallest = std::max(tallest, samplingOf(channel) & 0x0f);
    }
    qint64 bytes = 0;
    for (int channel = 0; channel < channels; ++channel) {
        const int across = std::max(1, samplingOf(channel) >> 4);
        const int down = std::max(1, samplingOf(channel) & 0x0f);
        const qint64 blocksAcross = divideRoundingUp(width * across, qint64(widest) * kBlockSide);
        const qint64 blocksDown = divideRoundingUp(height * down, qint64(tallest) * kBlockSide);
        bytes +=
            divideRoundingUp(blocksAcross, across) * across * divideRoundingUp(blocksDown, down) * down * kBlockBytes;
    }
    return bytes;
}

// Where a scan's coded data ends: at the first marker byte that is neither a stuffed zero nor a restart.
qsizetype endOfScanData(QByteArrayView bytes, qsizetype at)
{
    while (at < bytes.size()) {
        const void *found = std::memchr(bytes.data() + at, kMarkerStart, size_t(bytes.size() - at));
        if (!found)
            return bytes.size();
        at = static_cast<const char *>(found) - bytes.data();
        if (at + 1 >= bytes.size())
            return bytes.size();
        const uchar next = uchar(bytes[at + 1]);
        if (next == kMarkerStart) {
            ++at;
            continue;
        }
        if (next != 0 && (next < 0xd0 || next > 0xd7))
            return at;
        at += 2;
    }
    return bytes.size();
}

} // namespace

std::optional<JpegLayout> jpegLayout(QByteArrayView bytes)
{
    if (!bytes.startsWith(QByteArrayView("\xff\xd8", 2)))
        return std::nullopt;
    JpegLayout layout;
    bool framed = false;
    qsizetype at = 2;
    // Bytes between segments are skipped, as the decoder skips them. What this reader cannot follow (a length that
    // does not cover itself, a zero where a marker belongs, a marker the decoder knows neither as a segment nor as
    // standing alone, a scan of no frame) leaves the layout not read whole: libjpeg reads past the first three (the
    // third inside a scan with restarts), and the frame and scans behind them would be hidden from this reader only.
    while (at + 1 < bytes.size()) {
        const uchar marker = uchar(bytes[at + 1]);
        if (uchar(bytes[at]) != kMarkerStart || marker == kMarkerStart) {
            ++at;
            continue;
        }
        if (marker == kEndOfImage)
            break;
        if (marker == kStuffedZero)
            return layout;
        if (standsAlone(marker)) {
            at += 2;
            continue;
        }
        if (!readAsSegment(marker))
            return layout;
        if (at + 4 > bytes.size())
            break;
        const qsizetype length = qFromBigEndian<quint16>(bytes.data() + at + 2);
        if (length < 2 || (marker == kStartOfScan && !framed))
            return layout;
        const QByteArrayView content = bytes.sliced(at + 4).first(std::min(length - 2, bytes.size() - at - 4));
        if (startsFrame(marker) && !framed) {
            framed = true;
            layout.progressive = startsProgressiveFrame(marker);
            layout.wholePictureBytes = wholePictureBytesOf(content);
        }
        at += 2 + length;
        if (marker == kStartOfScan) {
            ++layout.scans;
            at = endOfScanData(bytes, at);
        }
    }
    layout.readWhole = framed;
    return layout;
}

} // namespace korvan::pictures
